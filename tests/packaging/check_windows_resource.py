"""check_windows_resource.py RES ICO VERSION FILENAME INTERNAL_NAME DESCRIPTION: the compiled
resource file, or the resources of the built program when RES is an .exe (read with icoutils'
wrestool), carries the Japanese version information of Korvane's program FILENAME for VERSION,
with its internal name and description, and, as its icon group, exactly the images of ICO."""

import re
import struct
import subprocess
import sys

from icon_formats import read_ico

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16
JAPANESE = 0x0411
UNICODE_CODE_PAGE = 1200

res_path, ico_path, version, filename, internal_name, description = sys.argv[1:7]
failures = []


def expect(what, found, expected):
    if found != expected:
        failures.append(f"{what} is {found!r}, expected {expected!r}")


def align4(pos):
    return (pos + 3) & ~3


def read_id(data, pos):
    """A resource type or name: an ordinal after 0xFFFF, or a NUL-terminated UTF-16 string."""
    if struct.unpack_from("<H", data, pos)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, pos + 2)[0], pos + 4
    end = pos
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[pos:end].decode("utf-16-le"), end + 2


def resources(data):
    """(type, name, language, bytes) of each resource in a .res file."""
    found, pos = [], 0
    while pos + 8 <= len(data):
        size, header_size = struct.unpack_from("<II", data, pos)
        kind, at = read_id(data, pos + 8)
        name, at = read_id(data, at)
        language = struct.unpack_from("<IHHII", data, align4(at))[2]
        body = data[pos + header_size:pos + header_size + size]
        if size:  # a .res file starts with an empty entry that marks its format
            found.append((kind, name, language, body))
        pos = align4(pos + header_size + size)
    return found


def version_node(data, pos=0):
    """One node of a VS_VERSIONINFO tree: (key, value bytes, children)."""
    length, value_length, text = struct.unpack_from("<HHH", data, pos)
    key_end = pos + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[pos + 6:key_end].decode("utf-16-le")
    value_at = align4(key_end + 2)
    value = data[value_at:value_at + value_length * (2 if text else 1)]
    children, child = [], align4(value_at + len(value))
    while child < pos + length:
        children.append(version_node(data, child))
        child = align4(child + struct.unpack_from("<H", data, child)[0])
    return key, value, children


def child(node, key):
    matches = [c for c in node[2] if c[0] == key]
    if not matches:
        failures.append(f"no {key!r} under {node[0]!r}")
        return key, b"", []
    return matches[0]


def words(pair):
    """A VS_FIXEDFILEINFO version, two 32-bit halves, as its four 16-bit numbers."""
    return pair[0] >> 16, pair[0] & 0xFFFF, pair[1] >> 16, pair[1] & 0xFFFF


def check_version(body):
    root = version_node(body)
    expect("root block", root[0], "VS_VERSION_INFO")
    fixed = struct.unpack_from("<13I", root[1]) if len(root[1]) >= 52 else (0,) * 13
    # "1.00" is 1,0,0,0: the major and minor numbers, then two zeros.
    numbers = tuple(int(part) for part in version.split(".")) + (0, 0)
    expect("fixed info signature", hex(fixed[0]), hex(0xFEEF04BD))
    expect("FILEVERSION", words(fixed[2:4]), numbers)
    expect("PRODUCTVERSION", words(fixed[4:6]), numbers)
    expect("FILETYPE", fixed[9], 1)  # VFT_APP

    tables = child(root, "StringFileInfo")[2]
    expect("string tables", [t[0] for t in tables], ["041104B0"])
    strings = {k: v.decode("utf-16-le").rstrip("\0") for k, v, _ in (tables[0][2] if tables else [])}
    for key, expected in {"ProductName": "Korvane", "InternalName": internal_name,
                          "FileDescription": description, "FileVersion": version,
                          "ProductVersion": version, "OriginalFilename": filename}.items():
        expect(key, strings.get(key), expected)
    translation = child(child(root, "VarFileInfo"), "Translation")[1]
    expect("Translation", translation, struct.pack("<HH", JAPANESE, UNICODE_CODE_PAGE))
    return strings


def check_icons(found):
    groups = [r for r in found if r[0] == RT_GROUP_ICON]
    expect("icon groups", len(groups), 1)
    if not groups:
        return []
    icons = {name: body for kind, name, _, body in found if kind == RT_ICON}
    group = groups[0][3]
    count = struct.unpack_from("<HHH", group, 0)[2]
    entries = [struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i) for i in range(count)]
    ico = read_ico(ico_path)
    expect("icon group sizes", [(e[0], e[1]) for e in entries],
           [(i["width"] % 256, i["height"] % 256) for i in ico])
    for (width, height, colours, _, _, bits, _, icon_id), image in zip(entries, ico):
        expect(f"{width} x {height} group entry colours, bits", (colours, bits), (16, 4))
        expect(f"{width} x {height} icon bitmap is the .ico's", icons.get(icon_id) == image["data"],
               True)
    return [f"{e[0]}x{e[1]}" for e in entries]


def program_resources(path):
    """(type, name, language, bytes) of each resource of a Windows program."""
    listed = subprocess.run(["wrestool", "-l", path], capture_output=True, text=True, check=True)
    found = []
    for kind, name, language in re.findall(r"--type=(\d+) --name=(\d+) --language=(\d+)",
                                           listed.stdout):
        body = subprocess.run(["wrestool", "-x", "--raw", f"--type={kind}", f"--name={name}",
                               f"--language={language}", path], capture_output=True,
                              check=True).stdout
        found.append((int(kind), int(name), int(language), body))
    return found


if res_path.endswith(".exe"):
    found = program_resources(res_path)
else:
    found = resources(open(res_path, "rb").read())
versions = [r for r in found if r[0] == RT_VERSION]
expect("version resources", len(versions), 1)
strings = check_version(versions[0][3]) if versions else {}
if versions:
    expect("version resource language", hex(versions[0][2]), hex(JAPANESE))
sizes = check_icons(found)

if failures:
    sys.exit("FAIL: " + "\nFAIL: ".join(failures))
print(f"{res_path}: version {version} in block 041104B0, " +
      ", ".join(f"{k}={v!r}" for k, v in sorted(strings.items())) +
      f"; icon group {', '.join(sizes)} identical to {ico_path}")

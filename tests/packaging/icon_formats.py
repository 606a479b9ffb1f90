"""Readers for the icon files Korvane ships, written out here so that the tests judge the build's
output with code of their own rather than with the program that wrote it. Pixels are (r, g, b, a)
tuples, row by row from the top; a transparent pixel is always (0, 0, 0, 0)."""

import re
import struct
import zlib

TRANSPARENT = (0, 0, 0, 0)


class FormatError(Exception):
    pass


def read_xpm(path):
    """Returns (width, height, pixels) of an XPM 3 file."""
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', open(path, encoding="ascii").read())
    width, height, colours, chars = (int(n) for n in strings[0].split()[:4])
    palette = {}
    for line in strings[1:1 + colours]:
        key, words = line[:chars], line[chars:].split()
        value = words[words.index("c") + 1]
        if value.lower() == "none":
            palette[key] = TRANSPARENT
        elif re.fullmatch(r"#[0-9A-Fa-f]{6}", value):
            palette[key] = tuple(int(value[i:i + 2], 16) for i in (1, 3, 5)) + (255,)
        else:
            raise FormatError(f"{path}: colour {value!r} is not #RRGGBB or None")
    rows = strings[1 + colours:1 + colours + height]
    pixels = [palette[row[x * chars:(x + 1) * chars]] for row in rows for x in range(width)]
    if len(pixels) != width * height:
        raise FormatError(f"{path}: {len(pixels)} pixels for {width} x {height}")
    return width, height, pixels


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def read_png(path):
    """Returns (width, height, pixels) of an 8-bit RGBA, non-interlaced PNG, checking its CRCs."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise FormatError(f"{path}: not a PNG file")
    pos, header, compressed = 8, None, b""
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack_from(">I", data, pos + 8 + length)
        if zlib.crc32(kind + body) != crc:
            raise FormatError(f"{path}: bad CRC in {kind!r}")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise FormatError(f"{path}: no IHDR")
    width, height, depth, colour_type, _, _, interlace = header
    if (depth, colour_type, interlace) != (8, 6, 0):
        raise FormatError(f"{path}: depth {depth}, colour type {colour_type}, interlace "
                          f"{interlace}; expected 8-bit RGBA, not interlaced")
    raw = zlib.decompress(compressed)
    stride, previous, pixels = width * 4, bytearray(width * 4), []
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            line[i] = (line[i] + (0, a, b, (a + b) // 2, _paeth(a, b, c))[kind]) & 0xFF
        for x in range(width):
            pixel = tuple(line[x * 4:x * 4 + 4])
            pixels.append(pixel if pixel[3] else TRANSPARENT)
        previous = line
    return width, height, pixels


def read_ico(path):
    """Returns the images of a Windows .ico file whose entries are uncompressed bitmaps of up to
    8 bits per pixel, as dicts of the directory's and the bitmap header's fields and pixels."""
    data = open(path, "rb").read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1):
        raise FormatError(f"{path}: not an icon file")
    images = []
    for i in range(count):
        width, height, colours, _, planes, bits, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * i)
        entry = dict(width=width or 256, height=height or 256, colours=colours, planes=planes,
                     bits=bits, data=data[offset:offset + size])
        if offset + size > len(data):
            raise FormatError(f"{path}: image {i} runs past the end of the file")
        entry.update(_read_dib(path, entry))
        images.append(entry)
    return images


def _read_dib(path, entry):
    dib = entry["data"]
    (header_size, width, height, planes, bits, compression, _, _, _, used, _) = struct.unpack_from(
        "<IiiHHIIiiII", dib, 0)
    if header_size != 40 or compression != 0 or bits > 8:
        raise FormatError(f"{path}: expected an uncompressed BITMAPINFOHEADER bitmap of at most "
                          f"8 bits per pixel, found header {header_size}, compression "
                          f"{compression}, {bits} bits")
    if (width, height) != (entry["width"], 2 * entry["height"]):
        raise FormatError(f"{path}: bitmap is {width} x {height} for a "
                          f"{entry['width']} x {entry['height']} entry")
    height //= 2
    used = used or 1 << bits
    palette = [struct.unpack_from("<BBBB", dib, 40 + 4 * i)[2::-1] + (255,) for i in range(used)]
    colour_at = 40 + 4 * used
    colour_stride = (width * bits + 31) // 32 * 4
    mask_at = colour_at + colour_stride * height
    mask_stride = (width + 31) // 32 * 4
    if mask_at + mask_stride * height != len(dib):
        raise FormatError(f"{path}: {len(dib)} bytes for a {width} x {height} image with mask")
    pixels = []
    for y in range(height):
        row = height - 1 - y  # bitmaps are stored bottom row first
        for x in range(width):
            bit = x * bits
            byte = dib[colour_at + row * colour_stride + bit // 8]
            index = byte >> (8 - bits - bit % 8) & ((1 << bits) - 1)
            masked = dib[mask_at + row * mask_stride + x // 8] >> (7 - x % 8) & 1
            pixels.append(TRANSPARENT if masked else palette[index])
    return dict(bitmap_bits=bits, bitmap_planes=planes, palette_size=used, pixels=pixels)


def differences(pixels, expected, width):
    """The first few (x, y, found, expected) where two images of one size differ."""
    found = [(i % width, i // width, a, b) for i, (a, b) in enumerate(zip(pixels, expected))
             if a != b]
    return found[:5]


def enlarged(pixels, width, factor):
    """The image of the given width with each pixel repeated factor times each way."""
    rows = [pixels[y:y + width] for y in range(0, len(pixels), width)]
    return [pixel for row in rows for _ in range(factor) for pixel in row
            for _ in range(factor)]

"""check_ico.py ICO SIZE:XPM...: the icon file holds, in this order, one SIZE x SIZE image for
each XPM, each a 16-colour (4 bits per pixel, one plane) bitmap showing the XPM's pixels, each
repeated SIZE / (the XPM's size) times each way where the image is an enlargement."""

import sys

from icon_formats import differences, enlarged, read_ico, read_xpm

ico_path, wanted = sys.argv[1], [arg.split(":", 1) for arg in sys.argv[2:]]
images = read_ico(ico_path)
sizes = [f"{image['width']}x{image['height']}" for image in images]
if len(images) != len(wanted):
    sys.exit(f"FAIL: {ico_path} holds {sizes}, expected {len(wanted)} images")

failures = []
for image, (size, xpm_path) in zip(images, wanted):
    name = f"{ico_path} image {image['width']} x {image['height']}"
    if (image["width"], image["height"]) != (int(size), int(size)):
        failures.append(f"{name}: expected {size} x {size}")
        continue
    fields = {"directory bits per pixel": (image["bits"], 4),
              "directory colour count": (image["colours"], 16),
              "directory planes": (image["planes"], 1),
              "bitmap bits per pixel": (image["bitmap_bits"], 4),
              "bitmap planes": (image["bitmap_planes"], 1),
              "palette entries": (image["palette_size"], 16)}
    failures += [f"{name}: {field} is {found}, expected {expected}"
                 for field, (found, expected) in fields.items() if found != expected]
    width, height, pixels = read_xpm(xpm_path)
    factor = image["width"] // width
    if (width * factor, height * factor) != (image["width"], image["height"]):
        failures.append(f"{name}: {xpm_path} is {width} x {height}, which no whole factor makes it")
        continue
    wrong = differences(image["pixels"], enlarged(pixels, width, factor), image["width"])
    if wrong:
        failures.append(f"{name} differs from {xpm_path} at (x, y, ico, xpm) {wrong}")

if failures:
    sys.exit("FAIL: " + "\nFAIL: ".join(failures))
print(f"{ico_path}: {', '.join(sizes)}, each 4 bits per pixel with a 16-colour palette, "
      f"the pixels of the XPMs, enlarged where larger")

"""check_png_icon.py PNG SIZE XPM: the PNG is SIZE x SIZE and shows exactly the XPM's pixels."""

import sys

from icon_formats import differences, read_png, read_xpm

png_path, size, xpm_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
width, height, pixels = read_png(png_path)
if (width, height) != (size, size):
    sys.exit(f"FAIL: {png_path} is {width} x {height}, expected {size} x {size}")
xpm_width, xpm_height, expected = read_xpm(xpm_path)
if (xpm_width, xpm_height) != (width, height):
    sys.exit(f"FAIL: {xpm_path} is {xpm_width} x {xpm_height}, the PNG {width} x {height}")
wrong = differences(pixels, expected, width)
if wrong:
    sys.exit(f"FAIL: {png_path} differs from {xpm_path} at (x, y, png, xpm) {wrong}")
print(f"{png_path}: {width} x {height} RGBA, the same pixels as {xpm_path}")

"""check_png_icon.py PNG SIZE XPM: the PNG is SIZE x SIZE and shows exactly the XPM's pixels,
each repeated SIZE / (the XPM's size) times each way when the PNG is an enlargement."""

import sys

from icon_formats import differences, enlarged, read_png, read_xpm

png_path, size, xpm_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
width, height, pixels = read_png(png_path)
if (width, height) != (size, size):
    sys.exit(f"FAIL: {png_path} is {width} x {height}, expected {size} x {size}")
xpm_width, xpm_height, drawn = read_xpm(xpm_path)
factor = width // xpm_width
if (xpm_width * factor, xpm_height * factor) != (width, height):
    sys.exit(f"FAIL: {xpm_path} is {xpm_width} x {xpm_height}, which no whole factor makes the "
             f"PNG's {width} x {height}")
wrong = differences(pixels, enlarged(drawn, xpm_width, factor), width)
if wrong:
    sys.exit(f"FAIL: {png_path} differs from {xpm_path} x {factor} at (x, y, png, xpm) {wrong}")
print(f"{png_path}: {width} x {height} RGBA, {len(set(pixels))} colours, the pixels of "
      f"{xpm_path}" + (f" each {factor} x {factor}" if factor > 1 else ""))

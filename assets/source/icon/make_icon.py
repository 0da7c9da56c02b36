#!/usr/bin/env python3
"""Draws icon.txt into the built-in window and application icon (assets/icon/icon.png).

The icon is 16x16 RGBA. Each character of the grid in icon.txt is one pixel;
the legend in the same file's comments maps characters to colours, and "."
is transparent.

Usage: make_icon.py [icon.txt] [icon.png]
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../..", "scripts"))
from asset_formats import write_png  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SRC = os.path.join(HERE, "icon.txt")
DEFAULT_OUT = os.path.normpath(os.path.join(HERE, "..", "..", "icon", "icon.png"))

SIZE = 16
LEGEND = re.compile(r"^#\s+(\S)\s+.*\((\d+),\s*(\d+),\s*(\d+)\)\s*$")


def parse(text):
    colours = {".": (0, 0, 0, 0)}
    rows = []
    for number, line in enumerate(text.splitlines(), 1):
        line = line.rstrip()
        if not line:
            continue
        if line.startswith("#"):
            m = LEGEND.match(line)
            if m:
                colours[m.group(1)] = (int(m.group(2)), int(m.group(3)), int(m.group(4)), 255)
            continue
        if len(line) != SIZE:
            sys.exit(f"line {number}: a row is {SIZE} pixels, got {len(line)}")
        unknown = set(line) - set(colours)
        if unknown:
            sys.exit(f"line {number}: no colour for {''.join(sorted(unknown))}")
        rows.append(line)
    if len(rows) != SIZE:
        sys.exit(f"{len(rows)} rows, expected {SIZE}")
    return colours, rows


def render(colours, rows):
    pixels = bytearray()
    for row in rows:
        for cell in row:
            pixels += bytes(colours[cell])
    return pixels


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_SRC
    out = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_OUT
    with open(src, encoding="utf-8") as f:
        colours, rows = parse(f.read())
    write_png(out, SIZE, SIZE, render(colours, rows))
    print(f"wrote {out}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws glyphs.txt into the built-in font atlas (assets/font/atlas.png).

The atlas is 96x96 RGBA: transparent background, opaque black ink. Glyph i
(code 32 + i) owns the 6x12 cell at ((i % 16) * 6, (i // 16) * 12); its 5x7 art
sits at column 0, row 2 of the cell, standing on row 8. Descenders take up to
the 3 rows below (9 to 11). The engine turns the ink white at load time.

Usage: make_atlas.py [glyphs.txt] [atlas.png]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../..", "scripts"))
from asset_formats import write_png  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SRC = os.path.join(HERE, "glyphs.txt")
DEFAULT_OUT = os.path.normpath(os.path.join(HERE, "..", "..", "font", "atlas.png"))

SIZE = 96
CELL_W, CELL_H = 6, 12
ART_W, ART_H = 5, 7
MAX_DESCENT = 3
ART_TOP = 2
FIRST, LAST = 32, 126

# Must agree with the advance table in src/gfx/font.cpp.
ADVANCE_4 = set(" !'),.:;]`|")
ADVANCE_5 = set('"([{}')


def advance(code):
    ch = chr(code)
    if ch in ADVANCE_4:
        return 4
    if ch in ADVANCE_5:
        return 5
    return 6


def parse(text):
    glyphs = {}
    code = None
    rows = []
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#") and code is None and not rows:
            continue
        if line.startswith("code "):
            if code is not None:
                glyphs[code] = finish(code, rows)
            code = int(line[5:])
            if not FIRST <= code <= LAST or code in glyphs:
                sys.exit(f"line {number}: bad or repeated code {code}")
            rows = []
            continue
        if code is None:
            sys.exit(f"line {number}: row before the first 'code' header")
        if len(line) != ART_W or set(line) - set("#."):
            sys.exit(f"line {number}: a row is {ART_W} cells of '#' or '.'")
        rows.append(line)
    if code is not None:
        glyphs[code] = finish(code, rows)
    missing = [c for c in range(FIRST, LAST + 1) if c not in glyphs]
    if missing:
        sys.exit(f"missing glyphs for codes {missing}")
    return glyphs


def finish(code, rows):
    if not ART_H <= len(rows) <= ART_H + MAX_DESCENT:
        sys.exit(f"code {code}: {len(rows)} rows, expected {ART_H} to {ART_H + MAX_DESCENT}")
    # Ink in the advance's last column would touch the next glyph.
    limit = advance(code) - 1
    for row in rows:
        if "#" in row[limit:]:
            sys.exit(f"code {code}: ink beyond column {limit - 1} for advance {advance(code)}")
    return rows


def render(glyphs):
    pixels = bytearray(SIZE * SIZE * 4)
    for code, rows in glyphs.items():
        i = code - FIRST
        cx, cy = (i % 16) * CELL_W, (i // 16) * CELL_H + ART_TOP
        for dy, row in enumerate(rows):
            for dx, cell in enumerate(row):
                if cell == "#":
                    at = ((cy + dy) * SIZE + cx + dx) * 4
                    pixels[at:at + 4] = b"\x00\x00\x00\xff"
    return pixels


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_SRC
    out = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_OUT
    with open(src, encoding="utf-8") as f:
        glyphs = parse(f.read())
    write_png(out, SIZE, SIZE, render(glyphs))
    print(f"wrote {out}: {len(glyphs)} glyphs")


if __name__ == "__main__":
    main()

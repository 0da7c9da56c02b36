#!/usr/bin/env python3
"""Draws sprites.png for the scroller example: a 64x16 sheet of 16x16 tiles.

Each tile is a 16-row picture below, one character per pixel: '.' is
transparent, a hex digit is a palette colour. Python 3 standard library only.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../..", "scripts"))
from asset_formats import write_png  # noqa: E402

PALETTE = [
    (0, 0, 0), (29, 43, 83), (126, 37, 83), (0, 135, 81), (171, 82, 54), (95, 87, 79),
    (194, 195, 199), (255, 241, 232), (255, 0, 77), (255, 163, 0), (255, 236, 39),
    (0, 228, 54), (41, 173, 255), (131, 118, 156), (255, 119, 168), (255, 204, 170),
]

TILES = [
    # 1: a grass-topped ground block
    """
    3333333333333333
    3b3b33b3b333b3b3
    4344434443444344
    4444444444444444
    4444544444445444
    4444444444444444
    4454444444544444
    4444444444444444
    4444444544444444
    4444444444444454
    4544444444444444
    4444444444454444
    4444454444444444
    4444444444444444
    4444444444544444
    4444444444444444
    """,
    # 2: the player, facing right
    """
    ................
    .....cccccc.....
    ....cccccccc....
    ....cc77cc77....
    ....cc70cc70....
    ....cccccccc....
    .....cccccc.....
    ......1111......
    ....11111111....
    ...1111111111...
    ...1.111111.1...
    .....111111.....
    .....11..11.....
    .....11..11.....
    ....000..000....
    ................
    """,
    # 3: an enemy, red (drawn blue with gfx.pal for the tougher kind)
    """
    ................
    ................
    ......8888......
    ....88888888....
    ...8888888888...
    ..887788887788..
    ..887008870088..
    ..888888888888..
    ..888888888888..
    ..888000000888..
    ...8888888888...
    ....88888888....
    ...88.8888.88...
    ..88...88...88..
    ................
    ................
    """,
    # 4: a coin
    """
    ................
    .....000000.....
    ...00aaaaaa00...
    ..0aaa7777aaa0..
    ..0aa7aaaa9aa0..
    .0aa7aaaaaa9aa0.
    .0aa7aaaaaa9aa0.
    .0aa7aaaaaa9aa0.
    .0aa7aaaaaa9aa0.
    .0aa7aaaaaa9aa0.
    ..0aa7aaaa9aa0..
    ..0aaa9999aaa0..
    ...00aaaaaa00...
    .....000000.....
    ................
    ................
    """,
]

SIZE = 16
COLS, ROWS = 4, 1
def rows_of(tile):
    rows = [line.strip() for line in tile.strip().splitlines()]
    assert len(rows) == SIZE and all(len(r) == SIZE for r in rows), "a tile is 16 rows of 16 pixels"
    return rows


def main():
    w, h = COLS * SIZE, ROWS * SIZE
    pixels = bytearray(w * h * 4)
    for t, tile in enumerate(TILES):
        ox, oy = (t % COLS) * SIZE, (t // COLS) * SIZE
        for y, row in enumerate(rows_of(tile)):
            for x, ch in enumerate(row):
                if ch == ".":
                    continue
                r, g, b = PALETTE[int(ch, 16)]
                at = ((oy + y) * w + ox + x) * 4
                pixels[at:at + 4] = bytes((r, g, b, 255))
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sprites.png")
    write_png(out, w, h, pixels)
    print(f"wrote {out}")


if __name__ == "__main__":
    main()

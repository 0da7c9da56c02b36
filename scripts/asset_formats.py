"""PNG and WAV writers shared by the scripts that generate pomki's art and sounds.

Standard library only, and deterministic: the same input always gives the same bytes.
"""

import os
import struct
import wave
import zlib


def png_bytes(width, height, rgba):
    """An 8-bit RGBA PNG of `rgba`, row-major bytes (4 per pixel)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    stride = width * 4
    raw = b"".join(b"\x00" + bytes(rgba[y * stride:(y + 1) * stride]) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_png(path, width, height, rgba):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png_bytes(width, height, rgba))


# The engine's 16 colours, index order.
PALETTE = [
    (0, 0, 0), (29, 43, 83), (126, 37, 83), (0, 135, 81), (171, 82, 54), (95, 87, 79),
    (194, 195, 199), (255, 241, 232), (255, 0, 77), (255, 163, 0), (255, 236, 39),
    (0, 228, 54), (41, 173, 255), (131, 118, 156), (255, 119, 168), (255, 204, 170),
]


def write_tile_sheet(path, tiles, cols, rows, size=16):
    """A sheet of cols x rows tiles, each `size` lines of `size` characters:
    '.' transparent, a hex digit a palette colour; tiles fill rows left to right."""
    w, h = cols * size, rows * size
    pixels = bytearray(w * h * 4)
    for t, tile in enumerate(tiles):
        lines = [line.strip() for line in tile.strip().splitlines()]
        assert len(lines) == size and all(len(r) == size for r in lines), f"a tile is {size} rows of {size} pixels"
        ox, oy = (t % cols) * size, (t // cols) * size
        for y, row in enumerate(lines):
            for x, ch in enumerate(row):
                if ch == ".":
                    continue
                r, g, b = PALETTE[int(ch, 16)]
                at = ((oy + y) * w + ox + x) * 4
                pixels[at:at + 4] = bytes((r, g, b, 255))
    write_png(path, w, h, pixels)


def write_wav(path, rate, samples):
    """A mono 16-bit WAV of integer `samples`."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", s) for s in samples))

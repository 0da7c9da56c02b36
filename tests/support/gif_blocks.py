#!/usr/bin/env python3
"""Reads a GIF's block structure, independently of the engine's encoder, and
prints it as JSON: header, logical screen, global colour table, application
extensions, and per image its graphic control values, position, size and
flags. The LZW data itself is skipped (sub-blocks walked, not decoded).
Exits 1 with a message on a malformed file."""
import json
import struct
import sys


def sub_blocks(data, pos):
    chunks = []
    while True:
        n = data[pos]
        pos += 1
        if n == 0:
            return b"".join(chunks), pos
        chunks.append(data[pos:pos + n])
        if len(data) < pos + n:
            raise ValueError("sub-block runs past the end")
        pos += n


def parse(data):
    out = {"version": data[:6].decode("latin-1")}
    if out["version"] not in ("GIF87a", "GIF89a"):
        raise ValueError("not a GIF")
    w, h, packed, bg, aspect = struct.unpack_from("<HHBBB", data, 6)
    out["screen"] = [w, h]
    pos = 13
    if packed & 0x80:
        size = 2 << (packed & 7)
        table = data[pos:pos + 3 * size]
        out["global_table"] = [list(table[i:i + 3]) for i in range(0, len(table), 3)]
        pos += 3 * size
    else:
        out["global_table"] = None
    out["applications"] = []
    out["frames"] = []
    gce = None
    while True:
        if pos >= len(data):
            raise ValueError("no trailer")
        b = data[pos]
        pos += 1
        if b == 0x3B:
            out["trailer"] = True
            out["bytes_after_trailer"] = len(data) - pos
            return out
        if b == 0x21:
            label = data[pos]
            pos += 1
            body, pos = sub_blocks(data, pos)
            if label == 0xF9:
                packed, delay, transparent = struct.unpack_from("<BHB", body, 0)
                gce = {"disposal": (packed >> 2) & 7, "transparency": bool(packed & 1), "delay": delay}
            elif label == 0xFF:
                ident = body[:11].decode("latin-1")
                app = {"id": ident}
                if ident == "NETSCAPE2.0" and len(body) >= 14 and body[11] == 1:
                    app["loop_count"] = struct.unpack_from("<H", body, 12)[0]
                out["applications"].append(app)
            continue
        if b == 0x2C:
            x, y, fw, fh, packed = struct.unpack_from("<HHHHB", data, pos)
            pos += 9
            frame = {"pos": [x, y], "size": [fw, fh], "local_table": bool(packed & 0x80),
                     "interlaced": bool(packed & 0x40), "control": gce}
            if packed & 0x80:
                pos += 3 * (2 << (packed & 7))
            frame["min_code_size"] = data[pos]
            pos += 1
            _, pos = sub_blocks(data, pos)
            out["frames"].append(frame)
            gce = None
            continue
        raise ValueError("unknown block 0x%02x at %d" % (b, pos - 1))


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        print(json.dumps(parse(data)))
    except (ValueError, IndexError, struct.error) as e:
        print("malformed GIF: %s" % e, file=sys.stderr)
        sys.exit(1)


main()

#!/usr/bin/env python3
"""Draws sprites.png and writes maps/cave.tmj for the cave example.

sprites.png is a 64x16 sheet of 16x16 tiles (one character per pixel: '.' is
transparent, a hex digit is a palette colour). maps/cave.tmj is the map as the
Tiled editor saves it: a floor layer, a walls layer drawn over it, and an
object layer with the player's start and the gems. The map is open to edit in
Tiled afterwards. Python 3 standard library only.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "../..", "scripts"))
from asset_formats import write_tile_sheet  # noqa: E402

TILES = [
    # 1: cave floor
    """
    1111111111111111
    1111111101111111
    1111111111111111
    1101111111111111
    1111111111111011
    1111111111111111
    1111111111111111
    1111110111111111
    1111111111111111
    1111111111111111
    1011111111111111
    1111111111101111
    1111111111111111
    1111111011111111
    1111111111111111
    1111111111111111
    """,
    # 2: rock wall, lit from the top left
    """
    6666666666666665
    6555555555555555
    6555555555555555
    6555555555555555
    6555555555555555
    6555555555555555
    6555555555555555
    5555555555555555
    6666666656666666
    5555556555555555
    5555556555555555
    5555556555555555
    5555556555555555
    5555556555555555
    5555556555555555
    5555555555555555
    """,
    # 3: the explorer
    """
    ................
    .....aaaaaa.....
    ....aaaaaaaa....
    ....ffffffff....
    ....ff0ff0ff....
    ....ffffffff....
    .....ffffff.....
    ......cccc......
    ....cccccccc....
    ...cccccccccc...
    ...f.cccccc.f...
    .....cccccc.....
    .....44..44.....
    .....44..44.....
    ....000..000....
    ................
    """,
    # 4: a gem
    """
    ................
    ................
    ................
    ......cccc......
    .....c7ccccc....
    ....c77ccccccc..
    ...cccccccccccc.
    ....cccccccccc..
    .....cccccccc...
    ......cccccc....
    .......cccc.....
    ........cc......
    ................
    ................
    ................
    ................
    """,
]

FLOOR, WALL = 1, 2
W, H = 40, 24

# The cave: '#' wall, '.' floor, ' ' nothing (outside the cave), 'S' start, 'G' gem.
CAVE = """
########################################
#S.....#...........#..........#.......G#
#......#...........#..........#........#
#..##..#....####...#....##....#...##...#
#..##.......#..#........##........##...#
#...........#..#...............#.......#
####..#######..######..######..#..######
#.....#..........G...#......#..#.......#
#.....#..............#......#..#.......#
#..G..#...######.....#...G..#..####....#
#.....#...#....#.....#......#.....#....#
#.........#....#............#.....#....#
####..#####....#######..#####..####..###
#......................................#
#.......G..........#...........G.......#
#..#####..######...#...######......##..#
#..#.........#.....#........#......##..#
#..#....G....#.....#####....#..........#
#..#.........#.........#....#######....#
#..######....###########..........#....#
#......................G..........#....#
#...##............##..............#..G.#
#...##............##...................#
########################################
"""


def cave_rows():
    rows = [line for line in CAVE.strip("\n").splitlines()]
    assert len(rows) == H and all(len(r) == W for r in rows), "the cave is 40 x 24"
    return rows


def layer(name, data, layer_id):
    return {"type": "tilelayer", "id": layer_id, "name": name, "x": 0, "y": 0,
            "width": W, "height": H, "opacity": 1, "visible": True, "data": data}


def write_map(path):
    rows = cave_rows()
    floor, walls, objects = [], [], []
    next_id = 1
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            floor.append(FLOOR if ch != "#" else 0)
            # Every other wall tile turned half way round (Tiled's flip bits), so
            # the rock does not repeat in a grid.
            flipped = 0x80000000 | 0x40000000 if (x * 7 + y * 3) % 5 == 0 else 0
            walls.append(WALL | flipped if ch == "#" else 0)
            if ch in "SG":
                objects.append({"id": next_id, "name": "start" if ch == "S" else "gem",
                                "type": "spawn" if ch == "S" else "pickup",
                                "x": x * 16, "y": y * 16, "width": 16, "height": 16,
                                "rotation": 0, "visible": True,
                                "properties": [{"name": "points", "type": "int", "value": 10}]
                                if ch == "G" else []})
                next_id += 1
    doc = {
        "type": "map", "version": "1.10", "orientation": "orthogonal", "renderorder": "right-down",
        "infinite": False, "width": W, "height": H, "tilewidth": 16, "tileheight": 16,
        "nextlayerid": 4, "nextobjectid": next_id,
        "tilesets": [{"firstgid": 1, "name": "sprites", "image": "../sprites.png",
                      "imagewidth": 64, "imageheight": 16, "tilewidth": 16, "tileheight": 16,
                      "columns": 4, "tilecount": 4, "margin": 0, "spacing": 0}],
        "layers": [layer("floor", floor, 1), layer("walls", walls, 2),
                   {"type": "objectgroup", "id": 3, "name": "things", "x": 0, "y": 0,
                    "opacity": 1, "visible": True, "draworder": "topdown", "objects": objects}],
    }
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main():
    write_tile_sheet(os.path.join(HERE, "sprites.png"), TILES, 4, 1)
    write_map(os.path.join(HERE, "maps", "cave.tmj"))
    print(f"wrote {HERE}/sprites.png and {HERE}/maps/cave.tmj")


if __name__ == "__main__":
    main()

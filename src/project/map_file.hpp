// Reads a map saved by the Tiled map editor as JSON (NAME.tmj or NAME.json)
// into plain data: the tile layers as sprite numbers of the project's sheet,
// the object layers with their objects and custom properties. No Lua, no GPU.
//
// What is read: orthogonal, finite maps whose tile layers hold plain arrays of
// tile ids, with tiles from an embedded tileset whose image is the project's
// sprites.png and whose tiles are the sheet's tile size. Anything else is one
// error naming the file and what it does not support.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace map_file {

// A cell of a tile layer: the sprite number as gfx.spr counts it (1 = the
// sheet's top-left tile, 0 = empty) in the low bits, Tiled's flip flags in
// the top three bits exactly where Tiled keeps them.
using Tile = std::uint32_t;
inline constexpr Tile kFlipX = 0x80000000u;     // mirrored left to right
inline constexpr Tile kFlipY = 0x40000000u;     // mirrored top to bottom
inline constexpr Tile kFlipDiag = 0x20000000u;  // mirrored over the top-left to bottom-right diagonal, applied first
inline constexpr Tile kFlipMask = kFlipX | kFlipY | kFlipDiag;
inline constexpr Tile kNumberMask = 0x0FFFFFFFu;

inline std::uint32_t tile_number(Tile t) { return t & kNumberMask; }
inline Tile tile_flips(Tile t) { return t & kFlipMask; }

struct Property;

// A custom property's value. Tiled's "string", "color" and "file" are
// strings, "object" an int (the object's id), "class" its members.
struct Value {
  enum class Kind { Bool, Int, Float, String, Class };
  Kind kind = Kind::String;
  bool boolean = false;
  std::int64_t integer = 0;
  double number = 0;
  std::string text;
  std::vector<Property> members;  // Kind::Class only

  bool operator==(const Value&) const = default;
};

struct Property {
  std::string name;
  std::string type;  // Tiled's word: "string", "int", "float", "bool", "color", "file", "object", "class"
  Value value;

  bool operator==(const Property&) const = default;
};

// An object of an object layer; positions and sizes in pixels as Tiled saves
// them (a tile object's y is its bottom edge, as in Tiled).
struct Object {
  std::int64_t id = 0;
  std::string name;
  std::string type;  // "type", or "class" in files of Tiled 1.9 and later
  double x = 0, y = 0, width = 0, height = 0, rotation = 0;
  bool visible = true;
  Tile tile = 0;  // a tile object's tile, 0 for other objects
  std::vector<Property> properties;
};

struct Layer {
  enum class Kind { Tiles, Objects };
  Kind kind = Kind::Tiles;
  std::string name;
  bool visible = true;
  std::vector<Property> properties;
  std::vector<Tile> tiles;       // Kind::Tiles: width * height cells, row by row from the top left
  std::vector<Object> objects;   // Kind::Objects
};

struct Map {
  int width = 0, height = 0;            // in tiles
  int tile_width = 0, tile_height = 0;  // in pixels, the sheet's tile size
  // Tile and object layers in the file's order, bottom first. Layers of a
  // group come in its place, under their own names; image layers are skipped.
  std::vector<Layer> layers;
  std::vector<Property> properties;

  // The first layer with this name, or null.
  const Layer* find(std::string_view name) const;
  Layer* find(std::string_view name);
  // The cell at tile (x, y) of a tile layer, from 0 at the top left; 0 outside.
  Tile at(const Layer& layer, int x, int y) const;
};

// Map files are larger than any real map may be above this; refused unread.
inline constexpr std::size_t kMaxFileBytes = 64u << 20;
// The most tiles a layer may hold (a 4096 by 4096 map).
inline constexpr std::uint64_t kMaxTiles = 1u << 24;

// Parses the text of a map file. `file` names it in errors and places the
// tileset's image path ("maps/level1.tmj": an image "../sprites.png" is the
// project's sheet); `tile_size` is the sheet's tile size (pomki.SPRITE_SIZE).
// Every error reads "FILE: what": "maps/a.tmj: infinite maps are not supported
// (...)".
Result<Map> parse(std::string_view text, std::string_view file, int tile_size);

}  // namespace map_file

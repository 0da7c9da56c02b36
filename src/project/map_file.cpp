// Tiled JSON maps to plain data. Every refusal is one error naming the file
// and the first thing found wrong or unsupported; nothing is allocated beyond
// what the file itself holds.
#include "project/map_file.hpp"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "base/json_error.hpp"

namespace map_file {

namespace {

using json = nlohmann::json;

// Deeper than any map Tiled writes (groups in groups included); refused while
// parsing, before a hostile file's nesting costs anything.
constexpr int kMaxDepth = 64;

// The one failure of a read, carried out of the nested readers to parse().
struct Refusal {
  // The complaint without the file's name, which parse() puts in front.
  std::string what;
};

// Throws so that readers several calls deep need not hand errors upwards. Refusal is not derived
// from std::exception, so a catch for json::exception does not take it; each try block in parse()
// names it separately.
[[noreturn]] void refuse(std::string what) { throw Refusal{std::move(what)}; }

std::string in_quotes(std::string_view s) { return fmt::format("\"{}\"", s); }

// A member lookup that names the member and its owner when it goes wrong.
class Reader {
 public:
  // `where` is the phrase that stands for this node in messages, such as "object 3 of layer
  // "walls"".
  Reader(const json& node, std::string where) : node_(node), where_(std::move(where)) {}

  const std::string& where() const { return where_; }
  bool has(const char* key) const { return node_.contains(key); }

  // A missing member is refused here, while find() answers null. The readers with a fallback are
  // built on find(), so the fallback covers absence alone: a member that is present but null or of
  // the wrong kind is still refused.
  const json& need(const char* key) const {
    auto it = node_.find(key);
    if (it == node_.end()) refuse(fmt::format("{} has no {}", where_, in_quotes(key)));
    return *it;
  }
  const json* find(const char* key) const {
    auto it = node_.find(key);
    return it == node_.end() ? nullptr : &*it;
  }

  std::int64_t whole(const char* key, std::int64_t lo, std::int64_t hi) const { return whole_of(need(key), key, lo, hi); }
  std::int64_t whole_or(const char* key, std::int64_t fallback, std::int64_t lo, std::int64_t hi) const {
    const json* v = find(key);
    return v ? whole_of(*v, key, lo, hi) : fallback;
  }
  // Takes a whole number however the file spells it: 32, or 32.0, which the parser holds as a
  // double. 32.5 and "32" leave `n` empty and are refused as not whole. Both ends of lo to hi are
  // allowed, and callers rely on that range when they cast the result to a narrower type.
  std::int64_t whole_of(const json& v, const char* key, std::int64_t lo, std::int64_t hi) const {
    std::optional<std::int64_t> n;
    if (v.is_number_unsigned()) {
      // Unsigned values are handled first because is_number_integer() is true for them as well.
      // One above INT64_MAX would come out negative from the cast, so it is refused before it.
      if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) out_of_range(v, key, lo, hi);
      n = static_cast<std::int64_t>(v.get<std::uint64_t>());
    } else if (v.is_number_integer()) {
      n = v.get<std::int64_t>();
    } else if (v.is_number_float()) {
      const double d = v.get<double>();
      if (std::isfinite(d) && d == std::trunc(d)) {
        // Casting a double that does not fit the integer type is undefined behaviour, so the bound
        // comes before the cast. 9.2e18 lies a little below 2^63, about 9.223e18, and leaves room
        // for rounding.
        if (d < -9.2e18 || d > 9.2e18) out_of_range(v, key, lo, hi);
        n = static_cast<std::int64_t>(d);
      }
    }
    if (!n) wrong(v, key, "a whole number");
    if (*n < lo || *n > hi) out_of_range(v, key, lo, hi);
    return *n;
  }
  [[noreturn]] void out_of_range(const json& v, const char* key, std::int64_t lo, std::int64_t hi) const {
    refuse(fmt::format("{} of {} is {}, outside {} to {}", in_quotes(key), where_, v.dump(), lo, hi));
  }

  double number_or(const char* key, double fallback) const {
    const json* v = find(key);
    if (!v) return fallback;
    if (!v->is_number()) wrong(*v, key, "a number");
    return v->get<double>();
  }
  std::string text_or(const char* key, std::string fallback) const {
    const json* v = find(key);
    if (!v) return fallback;
    if (!v->is_string()) wrong(*v, key, "a string");
    return v->get<std::string>();
  }
  std::string text(const char* key) const {
    const json& v = need(key);
    if (!v.is_string()) wrong(v, key, "a string");
    return v.get<std::string>();
  }
  bool flag_or(const char* key, bool fallback) const {
    const json* v = find(key);
    if (!v) return fallback;
    if (!v->is_boolean()) wrong(*v, key, "true or false");
    return v->get<bool>();
  }
  const json& array(const char* key) const {
    const json& v = need(key);
    if (!v.is_array()) wrong(v, key, "an array");
    return v;
  }

  // Public because properties(), value_of() and member_of() also call it, for values they have
  // already fetched or been handed.
  [[noreturn]] void wrong(const json& v, const char* key, const char* expected) const {
    refuse(fmt::format("{} of {} must be {} (got {})", in_quotes(key), where_, expected, v.type_name()));
  }

 private:
  const json& node_;
  std::string where_;
};

// Applied before members are looked up: on an array or a number each lookup finds nothing, so the
// error would speak of a missing member, or a fallback would hide the mistake, instead of naming
// the wrong kind.
const json& object_at(const json& v, const std::string& where) {
  if (!v.is_object()) refuse(fmt::format("{} must be an object (got {})", where, v.type_name()));
  return v;
}

// The folder part of "maps/level1.tmj" with its slash ("maps/").
std::string_view folder_of(std::string_view file) {
  // A map at the project's root has no slash and gives empty text, so its image paths are taken as
  // they stand.
  const auto slash = file.find_last_of('/');
  return slash == std::string_view::npos ? std::string_view() : file.substr(0, slash + 1);
}

// Whether an image path, relative to the map's folder as Tiled writes it,
// names the project's sheet at the project's root.
bool is_project_sheet(std::string_view image, std::string_view file) {
  // A path with a leading slash or a colon, as in "C:/art/sprites.png", is not relative to the
  // map's folder.
  if (image.empty() || image.front() == '/' || image.find(':') != std::string_view::npos) return false;
  std::vector<std::string> parts;
  std::string joined = std::string(folder_of(file)) + std::string(image);
  for (char& c : joined)
    if (c == '\\') c = '/';
  std::string_view rest = joined;
  // Resolves the path as text, with `parts` as a stack and no look at the disk. For the map
  // "maps/level1.tmj", the image "../sprites.png" joins to "maps/../sprites.png": "maps" is
  // pushed, ".." pops it, and "sprites.png" is left alone, a match. Plain "sprites.png" there
  // leaves two parts and does not match.
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Nothing is left to pop, so the path climbs above the project's root; it is refused even if
      // later parts would lead back in.
      if (parts.empty()) return false;
      parts.pop_back();
    } else {
      parts.emplace_back(part);
    }
  }
  return parts.size() == 1 && parts.front() == "sprites.png";
}

constexpr std::uint32_t kGidFlags = 0xF0000000u;  // Tiled's three flips and its hexagonal rotation bit

// What cell() needs to place a tile id. Tilesets that are not the sheet are kept too, so that an
// id falling in one can be refused by name instead of being counted to its neighbour.
struct Tileset {
  std::int64_t firstgid = 0;
  std::string name;
  std::string image;
  bool sheet = false;
  std::int64_t tilecount = -1;  // -1: not given
};

// Reads one document. read() stores the map's size and tilesets as it goes, and the nested readers
// check against them, so a second map needs a new MapReader. `file_` is a view: the name must
// outlive the reader.
class MapReader {
 public:
  MapReader(std::string_view file, int tile_size) : file_(file), tile_size_(tile_size) {}

  Map read(const json& doc) {
    const Reader top(object_at(doc, "the map"), "the map");
    // A missing type, or one that is not a string, is let through to the checks below; a different
    // string, as a tileset file has, is refused here.
    if (const json* type = top.find("type"); type && type->is_string() && type->get<std::string>() != "map")
      refuse(fmt::format("this is a Tiled {} file, not a map", type->get<std::string>()));
    if (const std::string o = top.text_or("orientation", "orthogonal"); o != "orthogonal")
      refuse(fmt::format("{} maps are not supported (only orthogonal ones)", o));
    if (top.flag_or("infinite", false))
      refuse("infinite maps are not supported (turn off Infinite in the map's properties)");

    Map map;
    map.width = static_cast<int>(top.whole("width", 1, kMaxTiles));
    map.height = static_cast<int>(top.whole("height", 1, kMaxTiles));
    // Each side may be as large as kMaxTiles on its own, so the area needs its own limit. The
    // product is taken in 64 bits so that the check itself cannot wrap.
    if (static_cast<std::uint64_t>(map.width) * static_cast<std::uint64_t>(map.height) > kMaxTiles)
      refuse(fmt::format("the map is {} by {} tiles; at most {} tiles are supported", map.width, map.height, kMaxTiles));
    map.tile_width = static_cast<int>(top.whole("tilewidth", 1, 1 << 16));
    map.tile_height = static_cast<int>(top.whole("tileheight", 1, 1 << 16));
    if (map.tile_width != tile_size_ || map.tile_height != tile_size_)
      refuse(fmt::format("the map's tiles are {} by {} pixels, the sprite sheet's {} by {} (pomki.SPRITE_SIZE)",
                         map.tile_width, map.tile_height, tile_size_, tile_size_));
    // Set before the layers are read, since read_tiles() measures each tile layer against them.
    width_ = map.width;
    height_ = map.height;

    // Tilesets come before layers because cell() looks ids up in them. A map without any is
    // accepted as long as it uses no tile; the first nonzero id is then refused.
    if (top.has("tilesets")) read_tilesets(top.array("tilesets"));
    map.properties = properties(top);
    read_layers(top.array("layers"), map.layers);
    return map;
  }

 private:
  void read_tilesets(const json& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string where = fmt::format("tileset {}", i + 1);
      const Reader ts(object_at(list[i], where), where);
      Tileset t;
      // Starts at 1 because id 0 means an empty cell.
      t.firstgid = ts.whole("firstgid", 1, kNumberMask);
      // Refused even when no cell uses it: the map holds little more than a path to such a
      // tileset, so its image and tile size cannot be checked from here.
      if (const json* source = ts.find("source"))
        refuse(fmt::format("tileset {} is kept in its own file, which is not supported (embed it in the map with "
                           "Tiled's Embed Tileset)",
                           in_quotes(source->is_string() ? source->get<std::string>() : where)));
      t.name = ts.text_or("name", where);
      t.image = ts.text_or("image", "");
      t.tilecount = ts.whole_or("tilecount", -1, 0, kNumberMask);
      // The first tileset made from sprites.png becomes the sheet, and its tile size and layout
      // are checked. A later one with the same image stays unmarked, so cell() refuses its tiles.
      if (!sheet_ && is_project_sheet(t.image, file_)) {
        const std::string named = fmt::format("tileset {}", in_quotes(t.name));
        const Reader sheet(list[i], named);
        const auto tw = sheet.whole("tilewidth", 1, 1 << 16), th = sheet.whole("tileheight", 1, 1 << 16);
        if (tw != tile_size_ || th != tile_size_)
          refuse(fmt::format("{} has tiles of {} by {} pixels, the sprite sheet's are {} by {} (pomki.SPRITE_SIZE)",
                             named, tw, th, tile_size_, tile_size_));
        // Either would put tiles at other pixels than a plain grid does.
        if (sheet.whole_or("margin", 0, 0, 1 << 16) != 0 || sheet.whole_or("spacing", 0, 0, 1 << 16) != 0)
          refuse(fmt::format("{} has a margin or spacing between tiles, which sprites.png does not have", named));
        t.sheet = true;
        sheet_ = true;
      }
      tilesets_.push_back(std::move(t));
    }
  }

  // The cell for a tile id of the file: the sheet's sprite number with the flips.
  Tile cell(const json& v, const Reader& owner, const char* key, const std::string& at) const {
    // The range check keeps the id within 32 bits, so the cast loses nothing.
    const auto raw = static_cast<std::uint32_t>(owner.whole_of(v, key, 0, 0xFFFFFFFFLL));
    const std::uint32_t gid = raw & ~kGidFlags;
    // Tested after the flags are masked off, so an empty cell that carries flip bits is plain 0 as
    // well.
    if (gid == 0) return 0;
    // The owner is the tileset with the greatest firstgid not above the id, whatever order the
    // file lists them in; of two with the same firstgid the earlier wins. With firstgids 1 and
    // 101, id 105 belongs to the second.
    const Tileset* owner_set = nullptr;
    for (const Tileset& t : tilesets_)
      if (t.firstgid <= gid && (!owner_set || t.firstgid > owner_set->firstgid)) owner_set = &t;
    if (!owner_set) refuse(fmt::format("{} uses tile id {}, which no tileset of the map holds", at, gid));
    if (!owner_set->sheet) {
      refuse(fmt::format("{} uses a tile of tileset {}{}; only tiles of the tileset made from sprites.png can be drawn",
                         at, in_quotes(owner_set->name),
                         owner_set->image.empty() ? std::string() : fmt::format(" (image {})", owner_set->image)));
    }
    const std::int64_t local = gid - owner_set->firstgid;
    // Checked when the file gives a tile count. With firstgid 1 and 64 tiles, id 64 is local 63
    // and passes, while id 65 is local 64 and is refused.
    if (owner_set->tilecount >= 0 && local >= owner_set->tilecount)
      refuse(fmt::format("{} uses tile id {}, past the {} tiles of tileset {}", at, gid, owner_set->tilecount,
                         in_quotes(owner_set->name)));
    // Sprites count from 1 because 0 is the empty cell: with firstgid 101, id 105 is local 4 and
    // sprite 5. The flips are taken from `raw`, as `gid` has lost them.
    return static_cast<Tile>(local + 1) | (raw & kFlipMask);
  }

  // Flattens groups: a group's layers are appended to the same list at the group's place, in file
  // order, and the group's own name, visibility and properties are not kept. The recursion is
  // bounded by the nesting limit that parse() enforces.
  void read_layers(const json& list, std::vector<Layer>& out) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string unnamed = fmt::format("layer {}", i + 1);
      const json& node = object_at(list[i], unnamed);
      // The name is read through a reader that knows the layer by position; messages after that
      // can use the name.
      const Reader probe(node, unnamed);
      const std::string name = probe.text_or("name", "");
      const std::string where = fmt::format("layer {}", in_quotes(name));
      const Reader layer(node, where);
      const std::string type = layer.text("type");
      if (type == "group") {
        read_layers(layer.array("layers"), out);
        continue;
      }
      // Image layers are skipped without an error, unlike a type that is not known at all.
      if (type == "imagelayer") continue;
      Layer l;
      l.name = name;
      l.visible = layer.flag_or("visible", true);
      l.properties = properties(layer);
      if (type == "tilelayer") {
        l.kind = Layer::Kind::Tiles;
        read_tiles(layer, l);
      } else if (type == "objectgroup") {
        l.kind = Layer::Kind::Objects;
        read_objects(layer, l);
      } else {
        refuse(fmt::format("{} has the unknown type {}", where, in_quotes(type)));
      }
      out.push_back(std::move(l));
    }
  }

  void read_tiles(const Reader& layer, Layer& l) {
    const std::string encoding = layer.text_or("encoding", "csv");
    const std::string compression = layer.text_or("compression", "");
    if (encoding != "csv" || !compression.empty()) {
      refuse(fmt::format("{} is stored as {}{}, which is not supported (save the map with Tiled's Tile Layer "
                         "Format CSV)",
                         layer.where(), encoding, compression.empty() ? "" : fmt::format(" with {} compression", compression)));
    }
    if (layer.has("chunks")) refuse(fmt::format("{} is stored in chunks (an infinite map), which is not supported", layer.where()));
    // Optional, but when given they must equal the map's size. Zero is allowed through the range
    // so that it meets the message about the mismatch.
    const auto w = layer.whole_or("width", width_, 0, kMaxTiles), h = layer.whole_or("height", height_, 0, kMaxTiles);
    if (w != width_ || h != height_)
      refuse(fmt::format("{} is {} by {} tiles, the map {} by {}", layer.where(), w, h, width_, height_));
    const json& data = layer.array("data");
    const std::size_t cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    // Compared before the resize, so the memory taken is bounded by the ids the file really holds:
    // a 100 by 100 map needs exactly 10000.
    if (data.size() != cells)
      refuse(fmt::format("{} holds {} tiles, not {} by {} = {}", layer.where(), data.size(), width_, height_, cells));
    l.tiles.resize(cells);
    for (std::size_t i = 0; i < cells; ++i) {
      const json& v = data[i];
      // The common case first: a plain id below the flags.
      if (v.is_number_unsigned() && v.get<std::uint64_t>() == 0) {
        l.tiles[i] = 0;
        // Besides the lookup this saves building the position text below, which is an argument of
        // cell() and so is formatted whether or not the cell is refused.
        continue;
      }
      // Cells run row by row from the top left: in a map 20 wide, index 45 is tile (5, 2), counted
      // from 0.
      l.tiles[i] = cell(v, layer, "data",
                        fmt::format("{} at tile ({}, {})", layer.where(), i % static_cast<std::size_t>(width_),
                                    i / static_cast<std::size_t>(width_)));
    }
  }

  void read_objects(const Reader& layer, Layer& l) {
    const json& list = layer.array("objects");
    l.objects.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string where = fmt::format("object {} of {}", i + 1, layer.where());
      const Reader o(object_at(list[i], where), where);
      // An instance stores what differs from its template, so reading it alone would quietly lose
      // the rest.
      if (const json* tpl = o.find("template"))
        refuse(fmt::format("{} comes from the template file {}, which is not supported (detach it in Tiled)", where,
                           tpl->is_string() ? in_quotes(tpl->get<std::string>()) : std::string("given")));
      Object obj;
      obj.id = o.whole_or("id", 0, INT64_MIN, INT64_MAX);
      obj.name = o.text_or("name", "");
      obj.type = o.text_or("type", "");
      // Accepts either spelling. A "class" beside a non-empty "type" is not looked at.
      if (obj.type.empty()) obj.type = o.text_or("class", "");
      obj.x = o.number_or("x", 0);
      obj.y = o.number_or("y", 0);
      obj.width = o.number_or("width", 0);
      obj.height = o.number_or("height", 0);
      obj.rotation = o.number_or("rotation", 0);
      obj.visible = o.flag_or("visible", true);
      // Goes through the same lookup as a layer's cells, so a tile object must use the sheet too,
      // and its flips are handled alike.
      if (const json* gid = o.find("gid")) obj.tile = cell(*gid, o, "gid", where);
      obj.properties = properties(o);
      l.objects.push_back(std::move(obj));
    }
  }

  // Serves the map, its layers and its objects. No list gives an empty result; names are not
  // checked for duplicates, and both entries stay in file order.
  std::vector<Property> properties(const Reader& owner) const {
    std::vector<Property> out;
    const json* list = owner.find("properties");
    if (!list) return out;
    if (!list->is_array()) owner.wrong(*list, "properties", "an array");
    out.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
      const std::string unnamed = fmt::format("property {} of {}", i + 1, owner.where());
      const Reader probe(object_at((*list)[i], unnamed), unnamed);
      Property p;
      p.name = probe.text("name");
      const Reader prop((*list)[i], fmt::format("property {} of {}", in_quotes(p.name), owner.where()));
      const json& v = prop.need("value");
      // Without a type the JSON kind decides: 3 is "int", 3.5 "float", an object "class". The
      // integer test comes first because is_number() is true for integers too. Null or an array
      // falls to "string", which value_of() then refuses.
      p.type = prop.text_or("type", v.is_boolean() ? "bool" : v.is_number_integer() ? "int" : v.is_number() ? "float"
                                                          : v.is_object()          ? "class"
                                                                                   : "string");
      p.value = value_of(prop, v, p.type);
      out.push_back(std::move(p));
    }
    return out;
  }

  // Fills the one field of Value that goes with `kind`. Colours and file names stay text as
  // written, and an "object" value is the id of an object, which is not checked to exist.
  Value value_of(const Reader& prop, const json& v, const std::string& type) const {
    Value out;
    if (type == "string" || type == "color" || type == "file") {
      if (!v.is_string()) prop.wrong(v, "value", "a string");
      out.kind = Value::Kind::String;
      out.text = v.get<std::string>();
    } else if (type == "int" || type == "object") {
      out.kind = Value::Kind::Int;
      // Because whole_of() does the reading, 3.0 is accepted for an int; a float likewise accepts
      // 3.
      out.integer = prop.whole_of(v, "value", INT64_MIN, INT64_MAX);
    } else if (type == "float") {
      if (!v.is_number()) prop.wrong(v, "value", "a number");
      out.kind = Value::Kind::Float;
      out.number = v.get<double>();
    } else if (type == "bool") {
      if (!v.is_boolean()) prop.wrong(v, "value", "true or false");
      out.kind = Value::Kind::Bool;
      out.boolean = v.get<bool>();
    } else if (type == "class") {
      if (!v.is_object()) prop.wrong(v, "value", "an object");
      out.kind = Value::Kind::Class;
      // Members may be classes themselves: member_of() calls back into value_of(), no deeper than
      // the nesting limit of the parse. They come in the order of their names, not of the file, as
      // nlohmann's json keeps objects sorted by key.
      for (const auto& [key, member] : v.items()) out.members.push_back(member_of(prop, key, member));
    } else {
      refuse(fmt::format("{} has the unknown type {}", prop.where(), in_quotes(type)));
    }
    return out;
  }

  // A member of a class value: the file keeps no type beside it, so its JSON
  // kind says what it is.
  Property member_of(const Reader& owner, const std::string& key, const json& v) const {
    Property p;
    p.name = key;
    const Reader m(json::object(), fmt::format("member {} of {}", in_quotes(key), owner.where()));
    // Finer types are lost here: a colour comes out as "string", an object reference as "int", and
    // so does a float written as 2. The integer test must precede is_number(), which would claim
    // integers as well.
    if (v.is_boolean()) p.type = "bool";
    else if (v.is_number_integer()) p.type = "int";
    else if (v.is_number()) p.type = "float";
    else if (v.is_string()) p.type = "string";
    else if (v.is_object()) p.type = "class";
    else m.wrong(v, "value", "a string, number, boolean or object");
    p.value = value_of(m, v, p.type);
    return p;
  }

  std::string_view file_;
  int tile_size_;
  int width_ = 0, height_ = 0;
  bool sheet_ = false;
  std::vector<Tileset> tilesets_;
};

}  // namespace

// Names need not be unique; the first match in file order wins. The pointer leads into `layers`
// and is invalid once that vector is reallocated.
const Layer* Map::find(std::string_view name) const {
  for (const Layer& l : layers)
    if (l.name == name) return &l;
  return nullptr;
}

Layer* Map::find(std::string_view name) {
  // Casting const away is allowed because this overload runs on a Map that is not const.
  return const_cast<Layer*>(static_cast<const Map&>(*this).find(name));
}

// Answers 0, the empty cell, for an object layer or a position off the map, so callers may probe
// past the edges.
Tile Map::at(const Layer& layer, int x, int y) const {
  if (layer.kind != Layer::Kind::Tiles || x < 0 || y < 0 || x >= width || y >= height) return 0;
  const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
  // The layer comes from the caller and may hold fewer tiles than this map's size calls for, so
  // the index is checked against the layer itself.
  return i < layer.tiles.size() ? layer.tiles[i] : 0;
}

Result<Map> parse(std::string_view text, std::string_view file, int tile_size) {
  // Tested before parsing, as the document built from a text can take far more memory than the
  // text.
  if (text.size() > kMaxFileBytes)
    return Error::message(fmt::format("{}: the file is {} bytes; maps of more than {} MiB are not supported", file,
                                      text.size(), kMaxFileBytes >> 20));
  json doc;
  try {
    doc = json::parse(text.begin(), text.end(), [](int depth, json::parse_event_t event, json&) {
      // Depth counts from 0 at the outermost bracket, so 64 levels pass and the 65th is refused.
      // Throwing ends the parse at once; returning false would drop the value but read on.
      if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) && depth >= kMaxDepth)
        throw Refusal{fmt::format("nested deeper than {} levels", kMaxDepth)};
      return true;
    });
  } catch (const Refusal& r) {
    return Error::message(fmt::format("{}: {}", file, r.what));
  } catch (const json::exception& e) {
    return Error::message(fmt::format("{}: not valid JSON: {}", file, json_error::text(e)));
  }
  // A separate block, because the text is known to be valid JSON by now and the message must not
  // say otherwise. `doc` has to outlive the read, as the readers refer into it.
  try {
    return MapReader(file, tile_size).read(doc);
  } catch (const Refusal& r) {
    return Error::message(fmt::format("{}: {}", file, r.what));
  } catch (const json::exception& e) {
    return Error::message(fmt::format("{}: {}", file, json_error::text(e)));
  }
}

}  // namespace map_file

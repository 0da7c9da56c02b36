/*
 * Checks the reader of Tiled's JSON maps from both ends: what a good document turns into, and the
 * exact error text a bad one gives. sample_map() builds one valid document, and the tests parse it
 * as it is or with a change made in place, beside a few texts written by hand. No map is read from
 * disk: parse() takes the text, the map's path, which serves both for messages and for finding the
 * sheet image, and the sprite size, 16.
 */
#include "project/map_file.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using json = nlohmann::json;
using map_file::Layer;
using map_file::Value;

// These are the top four bits of a cell, where Tiled keeps flips and hexagonal rotation. The 28
// bits below hold the tile id, which is why 268435455 is the largest firstgid accepted further
// down.
constexpr std::uint32_t H = 0x80000000u, V = 0x40000000u, D = 0x20000000u, HEX = 0x10000000u;

// The image path is relative to the map's own folder, so ../sprites.png seen from maps/ is the
// sheet in the project root. An image of 64 by 32 pixels cut into tiles of 16 makes 4 columns and
// 8 tiles; with firstgid 5 they take the ids 5 to 12.
json sheet_tileset(int firstgid) {
  return {{"firstgid", firstgid}, {"name", "sheet"},  {"image", "../sprites.png"}, {"imagewidth", 64},
          {"imageheight", 32},    {"tilewidth", 16}, {"tileheight", 16},          {"tilecount", 8},
          {"columns", 4},         {"margin", 0},     {"spacing", 0}};
}

// A 3 by 2 map as Tiled writes it: a ground layer, a group holding a detail
// layer, an object layer; tiles from a second tileset come first in the list.
json sample_map() {
  // Its four tiles take the ids 1 to 4, so the sheet has to begin at 5. Margin, spacing and the
  // image's size are left out here, which shows that a map may omit them.
  const json other = {{"firstgid", 1}, {"name", "trees"}, {"image", "trees.png"}, {"tilewidth", 16},
                      {"tileheight", 16}, {"tilecount", 4}, {"columns", 2}};
  // The refusal tests reach into this document by index (tilesets[1], layers[0], layers[2],
  // objects[0]), so new entries belong at the end of their lists. Lists are written with
  // json::array because a bare brace list of pairs that start with a string would become an
  // object.
  return {
      {"type", "map"},
      {"orientation", "orthogonal"},
      {"renderorder", "right-down"},
      {"infinite", false},
      {"width", 3},
      {"height", 2},
      {"tilewidth", 16},
      {"tileheight", 16},
      {"properties", json::array({{{"name", "music"}, {"type", "string"}, {"value", "cave"}}})},
      {"tilesets", json::array({other, sheet_tileset(5)})},
      {"layers",
       json::array(
           {{{"type", "tilelayer"},
             {"name", "ground"},
             {"width", 3},
             {"height", 2},
             {"visible", true},
             {"data", json::array({5, 6, 0, 12, H | 5, V | D | 7})}},
            {{"type", "group"},
             {"name", "decor"},
             {"layers", json::array({{{"type", "tilelayer"},
                                      {"name", "detail"},
                                      {"width", 3},
                                      {"height", 2},
                                      {"visible", false},
                                      {"data", json::array({0, 0, HEX | 8, 0, 0, 0})}},
                                     {{"type", "imagelayer"}, {"name", "sky"}, {"image", "sky.png"}}})}},
            {{"type", "objectgroup"},
             {"name", "things"},
             {"objects",
              json::array({{{"id", 1},
                            {"name", "start"},
                            {"type", "spawn"},
                            {"x", 24.5},
                            {"y", 8},
                            {"width", 16},
                            {"height", 16},
                            {"properties",
                             json::array({{{"name", "lives"}, {"type", "int"}, {"value", 3}},
                                          {{"name", "speed"}, {"type", "float"}, {"value", 1.5}},
                                          {{"name", "boss"}, {"type", "bool"}, {"value", true}},
                                          {{"name", "tint"}, {"type", "color"}, {"value", "#ff00ff00"}},
                                          {{"name", "next"}, {"type", "object"}, {"value", 2}},
                                          {{"name", "loot"},
                                           {"type", "class"},
                                           {"propertytype", "Loot"},
                                           {"value", {{"coins", 10}, {"key", "gold"}, {"rare", {{"odds", 0.5}}}}}}})}},
                           {{"id", 2}, {"name", "door"}, {"class", "exit"}, {"x", 0}, {"y", 32}, {"gid", 6}},
                           {{"id", 3}, {"x", 1}, {"y", 2}, {"point", true}}})}}})}};
}

// A failed parse is reported with its error and then gives an empty map, so the caller can go on
// to its own checks without reading a result that is not there.
map_file::Map read_ok(const json& doc) {
  auto r = map_file::parse(doc.dump(), "maps/cave.tmj", 16);
  EXPECT_TRUE(r) << r.error().display();
  return r ? std::move(*r) : map_file::Map{};
}

TEST(MapFile, ReadsLayersTilesObjectsAndProperties) {
  const map_file::Map m = read_ok(sample_map());
  EXPECT_EQ(m.width, 3);
  EXPECT_EQ(m.height, 2);
  EXPECT_EQ(m.tile_width, 16);
  EXPECT_EQ(m.tile_height, 16);
  ASSERT_EQ(m.layers.size(), 3u);  // the group's detail layer in its place, the image layer skipped
  EXPECT_EQ(m.layers[0].name, "ground");
  EXPECT_EQ(m.layers[1].name, "detail");
  EXPECT_FALSE(m.layers[1].visible);
  EXPECT_EQ(m.layers[2].name, "things");
  EXPECT_EQ(m.layers[2].kind, Layer::Kind::Objects);

  // Sheet tiles count from the sheet tileset's firstgid 5 as sprite 1; flips
  // stay, the hexagonal bit goes.
  const Layer& ground = *m.find("ground");
  // A sprite number is id - firstgid + 1: 5 gives 1, 12 gives 8, the sheet's last tile, and V | D
  // | 7 gives 3 with both flips kept. The empty cell 0 is left as it is and not shifted.
  const map_file::Tile want[] = {1, 2, 0, 8, H | 1, V | D | 3};
  // Cells are stored row by row, so cell 4 of a map 3 wide is x = 4 % 3 = 1, y = 4 / 3 = 1.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.at(ground, i % 3, i / 3), want[i]) << "cell " << i;
  EXPECT_EQ(map_file::tile_number(m.at(ground, 1, 1)), 1u);
  EXPECT_EQ(map_file::tile_flips(m.at(ground, 2, 1)), map_file::kFlipY | map_file::kFlipDiag);
  // The file holds HEX | 8 in this cell; 8 - 5 + 1 = 4, with no flag left over.
  EXPECT_EQ(m.at(*m.find("detail"), 2, 0), 4u);
  // One step past each of the four sides. Both coordinates need their own check: (3, 0) taken as a
  // bare index would land on cell (0, 1), which holds 8.
  for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}}) EXPECT_EQ(m.at(ground, x, y), 0u);
  // An object layer has no cells, so a position inside the map must read as empty there too.
  EXPECT_EQ(m.at(m.layers[2], 0, 0), 0u);
  EXPECT_EQ(m.find("nothing"), nullptr);

  ASSERT_EQ(m.properties.size(), 1u);
  EXPECT_EQ(m.properties[0].value.text, "cave");

  const auto& objects = m.layers[2].objects;
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0].name, "start");
  EXPECT_EQ(objects[0].type, "spawn");
  EXPECT_EQ(objects[0].x, 24.5);
  EXPECT_EQ(objects[0].y, 8);
  EXPECT_EQ(objects[0].width, 16);
  EXPECT_EQ(objects[1].type, "exit");  // Tiled 1.9's "class"
  // An object's gid 6 is counted from the sheet like a layer's cell: 6 - 5 + 1 = 2.
  EXPECT_EQ(objects[1].tile, 2u);
  EXPECT_EQ(objects[2].name, "");
  EXPECT_EQ(objects[2].width, 0);

  const auto& p = objects[0].properties;
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[0].value.kind, Value::Kind::Int);
  EXPECT_EQ(p[0].value.integer, 3);
  EXPECT_EQ(p[1].value.kind, Value::Kind::Float);
  EXPECT_EQ(p[1].value.number, 1.5);
  EXPECT_EQ(p[2].value.kind, Value::Kind::Bool);
  EXPECT_TRUE(p[2].value.boolean);
  EXPECT_EQ(p[3].value.text, "#ff00ff00");
  EXPECT_EQ(p[3].type, "color");
  // A property of type object holds the id of another object, here the door, and comes through as
  // a plain integer.
  EXPECT_EQ(p[4].value.integer, 2);
  ASSERT_EQ(p[5].value.kind, Value::Kind::Class);
  const auto& loot = p[5].value.members;
  // The members are looked up by position. dump() writes an object's keys in sorted order, so they
  // arrive as coins, key, rare however sample_map() lists them; a new member may shift the
  // indexes.
  ASSERT_EQ(loot.size(), 3u);
  EXPECT_EQ(loot[0].name, "coins");
  EXPECT_EQ(loot[0].value.integer, 10);
  EXPECT_EQ(loot[1].value.text, "gold");
  // Members carry no type of their own in the file, so their kinds follow from the JSON values,
  // and a nested object such as rare becomes a class value again.
  ASSERT_EQ(loot[2].value.members.size(), 1u);
  EXPECT_EQ(loot[2].value.members[0].value.number, 0.5);
}

TEST(MapFile, FindsTheSheetFromWhereverTheMapLies) {
  struct Case {
    const char* file;
    const char* image;
    bool sheet;
  };
  // The image path is joined to the map's folder and its dots are resolved: maps/world with
  // ../../sprites.png comes to sprites.png in the root. One step more, as from maps/a.tmj, climbs
  // out of the project, and a backslash counts as a slash. The last two rows show that the whole
  // path must match, not its end or its beginning.
  const Case cases[] = {
      {"maps/a.tmj", "../sprites.png", true},
      {"maps/a.tmj", "./../sprites.png", true},
      {"maps/world/a.tmj", "../../sprites.png", true},
      {"maps/a.tmj", "..\\sprites.png", true},
      {"a.tmj", "sprites.png", true},
      {"maps/a.tmj", "sprites.png", false},  // maps/sprites.png
      {"maps/a.tmj", "../../sprites.png", false},
      {"maps/a.tmj", "/home/me/game/sprites.png", false},
      {"maps/a.tmj", "../sprites.png.bak", false},
  };
  for (const Case& c : cases) {
    json doc = sample_map();
    // The ground layer uses ids 5 and up, so if this image is not taken for the sheet, those tiles
    // belong to a foreign tileset and the parse fails. That makes r.ok() a test of whether the
    // sheet was found.
    doc["tilesets"][1]["image"] = c.image;
    auto r = map_file::parse(doc.dump(), c.file, 16);
    EXPECT_EQ(r.ok(), c.sheet) << c.file << " " << c.image << ": " << (r ? "" : r.error().display());
  }
}

// Each file differs from the sample by one thing; each refusal names the file
// and that thing, whole.
TEST(MapFile, RefusesWhatItCannotDrawWithOneClearError) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* error;
  };
  // An id belongs to the tileset with the highest firstgid not above it, with flips taken off
  // first: 3 and H | 1 fall to trees. With the sheet erased, id 5 falls to trees as well, though
  // that has only 4 tiles. Id 13 is the first one past the sheet, whose ids end at 5 + 8 - 1 = 12.
  // The zlib case leaves data a plain array, so the encoding alone must be enough for the refusal.
  const Case cases[] = {
      {"infinite", [](json& d) { d["infinite"] = true; },
       "maps/cave.tmj: infinite maps are not supported (turn off Infinite in the map's properties)"},
      {"isometric", [](json& d) { d["orientation"] = "isometric"; },
       "maps/cave.tmj: isometric maps are not supported (only orthogonal ones)"},
      {"a tileset file", [](json& d) { d["type"] = "tileset"; }, "maps/cave.tmj: this is a Tiled tileset file, not a map"},
      {"tile size", [](json& d) { d["tilewidth"] = 8, d["tileheight"] = 8; },
       "maps/cave.tmj: the map's tiles are 8 by 8 pixels, the sprite sheet's 16 by 16 (pomki.SPRITE_SIZE)"},
      {"sheet tile size", [](json& d) { d["tilesets"][1]["tilewidth"] = 32; },
       "maps/cave.tmj: tileset \"sheet\" has tiles of 32 by 16 pixels, the sprite sheet's are 16 by 16 "
       "(pomki.SPRITE_SIZE)"},
      {"spacing", [](json& d) { d["tilesets"][1]["spacing"] = 1; },
       "maps/cave.tmj: tileset \"sheet\" has a margin or spacing between tiles, which sprites.png does not have"},
      {"external tileset", [](json& d) { d["tilesets"][0] = {{"firstgid", 1}, {"source", "trees.tsj"}}; },
       "maps/cave.tmj: tileset \"trees.tsj\" is kept in its own file, which is not supported (embed it in the map "
       "with Tiled's Embed Tileset)"},
      {"another tileset's tile", [](json& d) { d["layers"][0]["data"][2] = 3; },
       "maps/cave.tmj: layer \"ground\" at tile (2, 0) uses a tile of tileset \"trees\" (image trees.png); only tiles "
       "of the tileset made from sprites.png can be drawn"},
      {"another tileset's tile object", [](json& d) { d["layers"][2]["objects"][1]["gid"] = H | 1; },
       "maps/cave.tmj: object 2 of layer \"things\" uses a tile of tileset \"trees\" (image trees.png); only tiles of "
       "the tileset made from sprites.png can be drawn"},
      {"no sheet tileset", [](json& d) { d["tilesets"].erase(1); },
       "maps/cave.tmj: layer \"ground\" at tile (0, 0) uses a tile of tileset \"trees\" (image trees.png); only tiles "
       "of the tileset made from sprites.png can be drawn"},
      {"past the sheet", [](json& d) { d["layers"][0]["data"][0] = 13; },
       "maps/cave.tmj: layer \"ground\" at tile (0, 0) uses tile id 13, past the 8 tiles of tileset \"sheet\""},
      {"base64", [](json& d) { d["layers"][0]["encoding"] = "base64", d["layers"][0]["data"] = "AQAAAA=="; },
       "maps/cave.tmj: layer \"ground\" is stored as base64, which is not supported (save the map with Tiled's Tile "
       "Layer Format CSV)"},
      {"zlib", [](json& d) { d["layers"][0]["encoding"] = "base64", d["layers"][0]["compression"] = "zlib"; },
       "maps/cave.tmj: layer \"ground\" is stored as base64 with zlib compression, which is not supported (save the "
       "map with Tiled's Tile Layer Format CSV)"},
      {"chunks", [](json& d) { d["layers"][0]["chunks"] = json::array(); },
       "maps/cave.tmj: layer \"ground\" is stored in chunks (an infinite map), which is not supported"},
      {"template", [](json& d) { d["layers"][2]["objects"][0]["template"] = "door.tx"; },
       "maps/cave.tmj: object 1 of layer \"things\" comes from the template file \"door.tx\", which is not supported "
       "(detach it in Tiled)"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh sample, so changes never pile up and the order of the cases
    // does not matter.
    json doc = sample_map();
    c.change(doc);
    auto r = map_file::parse(doc.dump(), "maps/cave.tmj", 16);
    // ASSERT ends the test here, so the next line reads an error only from a file that was
    // refused. The whole text is compared, so rewording a message means changing it in the table
    // as well.
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().display(), c.error) << c.what;
  }
}

TEST(MapFile, HostileFilesGetClearErrorsAndNoHugeAllocation) {
  struct Case {
    const char* what;
    // The text is made by a function, so the large strings exist only while their own case runs.
    std::function<std::string()> text;
    const char* error;
  };
  // Turns a change to the sample into a function that makes the text. The inner lambda copies f,
  // as it is called long after changed() has returned and its parameter is gone.
  auto changed = [](std::function<void(json&)> f) {
    return [f] {
      json d = sample_map();
      f(d);
      return d.dump();
    };
  };
  // The numbers sit at the limits. 100000 is a legal width, but 100000 by 100000 is 10000000000
  // tiles, so the product needs its own check. 4000 by 4000 is 16000000, within the limit of
  // 16777216, so there the refusal must come from the layer's 3 by 2 size, before space for the
  // map is taken. 4294967296 is one more than 32 bits can hold.
  const Case cases[] = {
      {"not JSON", [] { return std::string("{\"width\": 3,"); },
       "maps/cave.tmj: not valid JSON: parse error at line 1, column 13: syntax error while parsing object key - unexpected end of input; expected "
       "string literal"},
      {"deep nesting", [] { return std::string(100000, '[') + std::string(100000, ']'); },
       "maps/cave.tmj: nested deeper than 64 levels"},
      {"deep properties",
       changed([](json& d) {
         json v = 1;
         // Wraps the value from the inside out, 70 objects deep. The text is valid JSON, so only
         // the depth limit of 64 can refuse it.
         for (int i = 0; i < 70; ++i) v = json{{"x", v}};
         d["properties"][0] = {{"name", "deep"}, {"type", "class"}, {"value", v}};
       }),
       "maps/cave.tmj: nested deeper than 64 levels"},
      {"not an object", [] { return std::string("[1, 2]"); }, "maps/cave.tmj: the map must be an object (got array)"},
      {"huge size", changed([](json& d) { d["width"] = 100000, d["height"] = 100000; }),
       "maps/cave.tmj: the map is 100000 by 100000 tiles; at most 16777216 tiles are supported"},
      {"huge width", changed([](json& d) { d["width"] = 1e300; }),
       "maps/cave.tmj: \"width\" of the map is 1e+300, outside 1 to 16777216"},
      {"width too big for the data", changed([](json& d) { d["width"] = 4000, d["height"] = 4000; }),
       "maps/cave.tmj: layer \"ground\" is 3 by 2 tiles, the map 4000 by 4000"},
      {"short data", changed([](json& d) { d["layers"][0]["data"].erase(5); }),
       "maps/cave.tmj: layer \"ground\" holds 5 tiles, not 3 by 2 = 6"},
      {"zero width", changed([](json& d) { d["width"] = 0; }), "maps/cave.tmj: \"width\" of the map is 0, outside 1 to 16777216"},
      {"missing width", changed([](json& d) { d.erase("width"); }), "maps/cave.tmj: the map has no \"width\""},
      {"missing layers", changed([](json& d) { d.erase("layers"); }), "maps/cave.tmj: the map has no \"layers\""},
      {"string width", changed([](json& d) { d["width"] = "3"; }),
       "maps/cave.tmj: \"width\" of the map must be a whole number (got string)"},
      {"fractional height", changed([](json& d) { d["height"] = 2.5; }),
       "maps/cave.tmj: \"height\" of the map must be a whole number (got number)"},
      {"layers an object", changed([](json& d) { d["layers"] = json::object(); }),
       "maps/cave.tmj: \"layers\" of the map must be an array (got object)"},
      {"layer a number", changed([](json& d) { d["layers"][1] = 7; }), "maps/cave.tmj: layer 2 must be an object (got number)"},
      {"layer type missing", changed([](json& d) { d["layers"][0].erase("type"); }),
       "maps/cave.tmj: layer \"ground\" has no \"type\""},
      {"unknown layer type", changed([](json& d) { d["layers"][0]["type"] = "hexlayer"; }),
       "maps/cave.tmj: layer \"ground\" has the unknown type \"hexlayer\""},
      {"tile id a string", changed([](json& d) { d["layers"][0]["data"][1] = "6"; }),
       "maps/cave.tmj: \"data\" of layer \"ground\" must be a whole number (got string)"},
      {"tile id past 32 bits", changed([](json& d) { d["layers"][0]["data"][1] = 4294967296ull; }),
       "maps/cave.tmj: \"data\" of layer \"ground\" is 4294967296, outside 0 to 4294967295"},
      {"negative tile id", changed([](json& d) { d["layers"][0]["data"][1] = -1; }),
       "maps/cave.tmj: \"data\" of layer \"ground\" is -1, outside 0 to 4294967295"},
      {"object x a string", changed([](json& d) { d["layers"][2]["objects"][0]["x"] = "left"; }),
       "maps/cave.tmj: \"x\" of object 1 of layer \"things\" must be a number (got string)"},
      {"objects missing", changed([](json& d) { d["layers"][2].erase("objects"); }),
       "maps/cave.tmj: layer \"things\" has no \"objects\""},
      {"property without value", changed([](json& d) { d["properties"][0].erase("value"); }),
       "maps/cave.tmj: property \"music\" of the map has no \"value\""},
      {"property of a wrong type", changed([](json& d) { d["properties"][0] = {{"name", "n"}, {"type", "int"}, {"value", "x"}}; }),
       "maps/cave.tmj: \"value\" of property \"n\" of the map must be a whole number (got string)"},
      {"unknown property type", changed([](json& d) { d["properties"][0]["type"] = "vector"; }),
       "maps/cave.tmj: property \"music\" of the map has the unknown type \"vector\""},
      {"class member an array",
       changed([](json& d) { d["properties"][0] = {{"name", "c"}, {"type", "class"}, {"value", {{"list", {1, 2}}}}}; }),
       "maps/cave.tmj: \"value\" of member \"list\" of property \"c\" of the map must be a string, number, boolean or "
       "object (got array)"},
      {"firstgid zero", changed([](json& d) { d["tilesets"][1]["firstgid"] = 0; }),
       "maps/cave.tmj: \"firstgid\" of tileset 2 is 0, outside 1 to 268435455"},
  };
  for (const Case& c : cases) {
    auto r = map_file::parse(c.text(), "maps/cave.tmj", 16);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().display(), c.error) << c.what;
  }

  // One byte over the limit: 64 MiB is 67108864 bytes. Spaces alone are not valid JSON either, so
  // getting the size message shows that the length is checked before the text is parsed.
  const std::string too_big(map_file::kMaxFileBytes + 1, ' ');
  auto r = map_file::parse(too_big, "maps/big.tmj", 16);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "maps/big.tmj: the file is 67108865 bytes; maps of more than 64 MiB are not supported");
}

}  // namespace

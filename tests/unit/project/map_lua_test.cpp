/*
 * Checks the map functions that games call from Lua, by running small chunks and comparing the
 * text they give back. Maps are saved into the fixture's fs, a Library reads them from there, and
 * register_map_api() puts load, get and set where the chunks find them. The test holds on to the
 * same Library, so it can replace a file, call reload_changed() itself and then look through Lua
 * at maps loaded earlier.
 */
#include "project/map_lua.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/lua_fixture.hpp"

namespace {

// A 4 by 3 map: "ground" (tiles 1..12, the last turned), "things" (objects),
// "top" (empty but for one tile), as Tiled saves it.
std::string cave(int first_tile = 1) {
  std::string ground;
  // The last cell also gets the bits for the horizontal and diagonal flips. The unsigned constant
  // makes the whole sum unsigned, so with first_tile 1 it is written as 2684354572; as a signed
  // int it would come out negative, which the parser refuses.
  for (int i = 0; i < 12; ++i) ground += (i ? "," : "") + std::to_string(i == 11 ? 0xA0000000u + first_tile + i : first_tile + i);
  // The sheet's firstgid is 1, so the ids in the file equal the sprite numbers that Lua sees.
  return R"({"type":"map","orientation":"orthogonal","infinite":false,"width":4,"height":3,"tilewidth":16,"tileheight":16,
    "properties":[{"name":"music","type":"string","value":"drips"},{"name":"dark","type":"bool","value":true}],
    "tilesets":[{"firstgid":1,"name":"sheet","image":"../sprites.png","tilewidth":16,"tileheight":16,"tilecount":64}],
    "layers":[{"type":"tilelayer","name":"ground","width":4,"height":3,"data":[)" + ground + R"(]},
      {"type":"objectgroup","name":"things","objects":[
        {"id":1,"name":"start","type":"spawn","x":24,"y":40.5,"width":16,"height":8,
         "properties":[{"name":"lives","type":"int","value":3},{"name":"speed","type":"float","value":1.5},
                       {"name":"loot","type":"class","value":{"coins":10,"key":"gold"}}]},
        {"id":2,"name":"door","class":"exit","x":48,"y":16,"gid":5}]},
      {"type":"tilelayer","name":"top","width":4,"height":3,"data":[0,0,0,0,0,7,0,0,0,0,0,0]}]})";
}

class MapApi : public lua_fixture::LuaTest {
 protected:
  void SetUp() override {
    // The base class goes first because fs and L come from it. The map has to be saved before
    // remember_times(), since the edit test expects its first reload_changed() to report nothing.
    LuaTest::SetUp();
    fs->save("maps/cave.tmj", cave());
    library = std::make_shared<map_lua::Library>(fs, 16);
    library->remember_times();
    ASSERT_TRUE(map_lua::register_map_api(L, library));
  }
  // pcall returns false and then the message, and select(2, ...) keeps the message. The chunk runs
  // inside a function of its own, so what it uses from earlier chunks must be global.
  std::string error_of(const std::string& chunk) { return eval("select(2, pcall(function() " + chunk + " end))"); }
  std::shared_ptr<map_lua::Library> library;
};

TEST_F(MapApi, LoadGivesSizesLayersObjectsAndProperties) {
  // m has no local in front because each ok() and eval() runs a separate chunk, and a local would
  // end with this one.
  ok("m = map.load('cave')");
  EXPECT_EQ(eval("m.name .. ' ' .. m.width .. 'x' .. m.height .. ' ' .. m.tile_width .. 'x' .. m.tile_height"),
            "cave 4x3 16x16");
  EXPECT_EQ(eval("table.concat(m.layers, ',')"), "ground,things,top");
  EXPECT_EQ(eval("#m.objects.things .. ' ' .. tostring(m.objects.ground)"), "2 nil");
  ok("o = m.objects.things[1]");
  // Positions and sizes reach Lua as floats even where the file has a whole number, hence 24.0,
  // while id stays an integer.
  EXPECT_EQ(eval("o.name .. ' ' .. o.type .. ' ' .. o.x .. ' ' .. o.y .. ' ' .. o.w .. ' ' .. o.h .. ' ' .. o.id"),
            "start spawn 24.0 40.5 16.0 8.0 1");
  EXPECT_EQ(eval("o.properties.lives .. ' ' .. math.type(o.properties.lives) .. ' ' .. o.properties.speed"),
            "3 integer 1.5");
  EXPECT_EQ(eval("o.properties.loot.coins .. o.properties.loot.key"), "10gold");
  EXPECT_EQ(eval("m.objects.things[2].type .. ' ' .. m.objects.things[2].tile"), "exit 5");
  EXPECT_EQ(eval("m.properties.music .. ' ' .. tostring(m.properties.dark)"), "drips true");
  EXPECT_EQ(eval("m"), "map cave (4 by 3 tiles)");
  // The lists are made once: the same table each time, so a game may keep them.
  EXPECT_EQ(eval("m.objects == m.objects and m.layers == m.layers"), "true");
  // A game's own fields sit beside the map's; the map's own cannot be replaced.
  ok("m.score = 5");
  EXPECT_EQ(eval("m.score"), "5");
  EXPECT_EQ(error_of("m.width = 3"), "a map's width cannot be changed (map.set changes its tiles)");
}

TEST_F(MapApi, GetAndSetCountTilesFromTheTopLeftAsSprCountsThem) {
  ok("m = map.load('cave')");
  EXPECT_EQ(eval("map.get(m, 'ground', 0, 0)"), "1");
  EXPECT_EQ(eval("map.get(m, 'ground', 3, 0)"), "4");
  EXPECT_EQ(eval("map.get(m, 'ground', 0, 1)"), "5");
  // map.get returns the tile and three flips, and each select() picks one of them. Cell (3, 2) is
  // index 2 * 4 + 3 = 11, the one that cave() turns.
  EXPECT_EQ(eval("table.concat({tostring(map.get(m, 'ground', 3, 2)), tostring(select(2, map.get(m, 'ground', 3, 2))),"
                 " tostring(select(3, map.get(m, 'ground', 3, 2))), tostring(select(4, map.get(m, 'ground', 3, 2)))}, ',')"),
            "12,true,false,true");
  // Layers count from 1 and cells from 0: layer 3 is top, and (1, 1) is index 5, which holds the
  // 7.
  EXPECT_EQ(eval("map.get(m, 3, 1, 1)"), "7");  // a layer by its place in m.layers
  EXPECT_EQ(eval("map.get(m, 'top', 0, 0)"), "0");
  // Outside the map: empty, and a set there changes nothing.
  for (const char* at : {"-1, 0", "4, 0", "0, -1", "0, 3", "100000, 100000"})
    EXPECT_EQ(eval(std::string("map.get(m, 'ground', ") + at + ")"), "0") << at;
  // Both coordinates must be checked before the index is worked out, since x = 4 in row 0 would
  // otherwise be cell (0, 1).
  ok("map.set(m, 'ground', 4, 0, 9) map.set(m, 'ground', -1, -1, 9)");
  ok("map.set(m, 'ground', 1, 0, 9, true, false, false)");
  EXPECT_EQ(eval("map.get(m, 'ground', 1, 0) .. tostring(select(2, map.get(m, 'ground', 1, 0)))"), "9true");
  ok("map.set(m, 'ground', 3, 2, 0, true, true, true)");
  EXPECT_EQ(eval("tostring(select(2, map.get(m, 'ground', 3, 2)))"), "false");  // an empty cell keeps no flips
  // Each load is its own copy.
  ok("fresh = map.load('cave')");
  EXPECT_EQ(eval("map.get(fresh, 'ground', 1, 0)"), "2");
}

TEST_F(MapApi, BadArgumentsRaiseNamingTheMapAndLayer) {
  // There is no maps/broken.tmj, so the load also shows that the .json name is tried.
  fs->save("maps/broken.json", "{\"width\": ");
  ok("m = map.load('cave')");
  struct Case {
    const char* chunk;
    const char* error;
  };
  // Arguments are counted with the map as #1, so the tile of map.set is #5. Its limit 268435455
  // leaves the top four bits of a cell free for the flips.
  const Case cases[] = {
      {"map.load('nope')", "map.load: no map \"nope\" in the project (maps/nope.tmj or maps/nope.json)"},
      {"map.load('../cave')",
       "map.load: \"../cave\" is not a map name (write the name of maps/NAME.tmj, without folder or extension)"},
      {"map.load('broken')",
       "map.load: maps/broken.json: not valid JSON: parse error at line 1, column 11: syntax error while parsing value "
       "- unexpected end of input; expected '[', '{', or a literal"},
      {"map.get(m, 'sky', 0, 0)", "map.get: map cave has no layer \"sky\""},
      {"map.get(m, 'things', 0, 0)", "map.get: layer \"things\" of map cave holds objects, not tiles"},
      {"map.get(m, 4, 0, 0)", "map.get: map cave has no layer 4 (it has 3)"},
      {"map.set(m, 'ground', 0, 0, -1)", "bad argument #5 to `map.set`: tile must be 0 to 268435455"},
      {"map.get({}, 'ground', 0, 0)", "bad argument #1 to 'map.get' (map expected, got table)"},
      {"map.get(m, true, 0, 0)", "bad argument #2 to 'map.get' (string or number expected, got boolean)"},
      {"map.get(m, 'ground', 'x', 0)", "[string \"t\"]:1: bad argument #3 to 'map.get' (number expected, got string)"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.chunk), c.error) << c.chunk;
}

TEST_F(MapApi, AnEditedFileReachesEveryLoadedValueAndABrokenOneKeepsThem) {
  // Two maps from one file, one of them changed by the game, and the old layers table kept to be
  // compared after the reload.
  ok("a = map.load('cave') b = map.load('cave') layers = a.layers map.set(a, 'ground', 0, 0, 40)");
  EXPECT_TRUE(library->reload_changed().empty());

  fs->save("maps/cave.tmj", cave(20));
  auto changed = library->reload_changed();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].name, "cave");
  EXPECT_TRUE(changed[0].status);
  // The edit replaces what the game had set: a reads 20 from the new file, not its own 40, and b
  // follows without a new load.
  EXPECT_EQ(eval("map.get(a, 'ground', 0, 0) .. ' ' .. map.get(b, 'ground', 1, 0)"), "20 21");
  EXPECT_EQ(eval("a.layers ~= layers and #a.layers"), "3");  // made again from the new file
  EXPECT_TRUE(library->reload_changed().empty());

  fs->save("maps/cave.tmj", "{ broken");
  changed = library->reload_changed();
  ASSERT_EQ(changed.size(), 1u);
  ASSERT_FALSE(changed[0].status);
  // rfind with position 0 tests only whether the text starts this way, so the parser's own details
  // after it are free to vary.
  EXPECT_EQ(changed[0].status.error().display().rfind("maps/cave.tmj: not valid JSON: ", 0), 0u)
      << changed[0].status.error().display();
  // The failed reload leaves the tiles of the last good file in place.
  EXPECT_EQ(eval("map.get(a, 'ground', 0, 0)"), "20");
  EXPECT_TRUE(library->reload_changed().empty());  // reported once per change
}

// A game that made `map` a value of its own before the engine filled the
// table keeps it: the engine's functions go nowhere.
class MapName : public lua_fixture::LuaTest {};

TEST_F(MapName, AGameThatTookTheNameKeepsItsOwnValue) {
  // MapName does not register the functions in its SetUp, so the game's own value is there before
  // register_map_api() runs. The call still succeeds, and the table keeps its two entries and
  // gains no load.
  ok("map = {10, 20}");
  ASSERT_TRUE(map_lua::register_map_api(L, std::make_shared<map_lua::Library>(fs, 16)));
  EXPECT_EQ(eval("#map .. ' ' .. tostring(map.load)"), "2 nil");
}

}  // namespace

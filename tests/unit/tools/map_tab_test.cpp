/*
 * Checks the map tab on Tiled JSON files in a temporary folder: listing and reloading maps, naming
 * the tiles of a cell, and moving the view by keyboard. The fixture writes the files, refresh
 * reads them into the shared state and returns log lines, and the other calls work on that state.
 * A refresh must therefore come before a map is picked or described. A file that can't be used
 * stays listed with its error.
 */
#include "tools/map_tab.hpp"

#include <gtest/gtest.h>
#include <raylib.h>

#include <string>
#include <vector>

#include "input_helpers.hpp"
#include "support/temp_dir.hpp"

using tools_test::held;
using tools_test::pressed;

namespace {

// A Tiled map of 3 by 2 cells over a 128 by 64 sheet of 16-pixel tiles: two
// tile layers, the second with a tile flipped left to right, and an object layer.
std::string map_json(const std::string& ground = "1,2,3,4,5,6", bool infinite = false) {
  // Tiled stores flips in the top bits of a tile number. In the decor layer 2147483657 is 2^31 +
  // 9, tile 9 flipped in x, and 1610612738 is 2^30 + 2^29 + 2, tile 2 flipped in y and on the
  // diagonal. A 0 is an empty cell. Data runs row by row, so these two sit at indexes 1 and 5, the
  // cells (1, 0) and (2, 1).
  return R"({"type":"map","orientation":"orthogonal","renderorder":"right-down","width":3,"height":2,)"
         R"("tilewidth":16,"tileheight":16,"infinite":)" + std::string(infinite ? "true" : "false") +
         R"(,"tilesets":[{"firstgid":1,"name":"sheet","image":"../sprites.png","imagewidth":128,"imageheight":64,)"
         R"("tilewidth":16,"tileheight":16,"tilecount":32,"columns":8,"margin":0,"spacing":0}],)"
         R"("layers":[{"type":"tilelayer","name":"ground","id":1,"width":3,"height":2,"x":0,"y":0,"data":[)" + ground +
         R"(]},{"type":"objectgroup","name":"things","id":2,"objects":[{"id":1,"name":"start","type":"spawn",)"
         R"("x":16,"y":0,"width":16,"height":16}]},)"
         R"({"type":"tilelayer","name":"decor","id":3,"width":3,"height":2,"x":0,"y":0,"data":[0,2147483657,0,0,0,1610612738]}]})";
}

class MapTab : public ::testing::Test {
 protected:
  // Declared before `files`, so the folder is destroyed after the object that reads from it.
  testing_support::TempDir dir;
  map_tab::State state;
  std::shared_ptr<vfs::FsBacked> files;
  void SetUp() override {
    dir.write("main.lua", "");
    files = vfs::FsBacked::from_script_path(dir.path() / "main.lua");
  }
  // Writes a map file with a time of its own, as saving it later would.
  void save(const std::string& rel, const std::string& text) {
    const auto p = dir.write(rel, text);
    // Two quick saves could otherwise get the same file time and look unchanged. The first save is
    // dated one second ahead, the second two, and so on.
    std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(++tick_));
  }

 private:
  // Starts at 0 in each test, because GoogleTest builds a new fixture object for each one.
  int tick_ = 0;
};

TEST_F(MapTab, ListsTheMapsAndKeepsTheLastGoodOneWhenAFileStopsParsing) {
  // A project without a maps folder is no error and gives an empty list.
  EXPECT_TRUE(map_tab::refresh(state, *files).empty());
  EXPECT_TRUE(state.maps.empty());
  save("maps/town.tmj", map_json());
  save("maps/cave.json", map_json("1,2,3,4,5,6", true));
  auto lines = map_tab::refresh(state, *files);
  ASSERT_EQ(state.maps.size(), 2u);
  // The list is in name order, not in the order of writing: town was saved first.
  EXPECT_EQ(state.maps[0].name, "cave");
  EXPECT_EQ(state.maps[1].name, "town");
  ASSERT_EQ(lines.size(), 1u) << "a map read the first time is no reload";
  // rfind with position 0 can only match at the start, so this tests for a prefix.
  EXPECT_EQ(lines[0].rfind("maps/cave.json: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("infinite"), std::string::npos) << lines[0];
  // A map that never loaded has an entry but no map, so `map` has to be tested before it is used.
  EXPECT_FALSE(state.maps[0].map);
  ASSERT_TRUE(state.maps[1].map);
  // The broken cave file is not reported again either, as long as it stays unchanged.
  EXPECT_TRUE(map_tab::refresh(state, *files).empty()) << "nothing changed";

  // Selects town, so that the removal of cave at the end can show where the selection goes.
  state.selected = 1;
  // JSON that breaks off in the middle, as a half-written file would.
  save("maps/town.tmj", "{ \"type\": \"map\", ");
  lines = map_tab::refresh(state, *files);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("maps/town.tmj: ", 0), 0u) << lines[0];
  ASSERT_TRUE(state.maps[1].map) << "the last good version stays";
  EXPECT_EQ(state.maps[1].map->width, 3);
  EXPECT_TRUE(state.maps[1].error);

  save("maps/town.tmj", map_json("9,9,9,9,9,9"));
  lines = map_tab::refresh(state, *files);
  // A good read after a failed one counts as a reload, and it clears the error.
  EXPECT_EQ(lines, std::vector<std::string>{"tools reloaded map town"});
  EXPECT_FALSE(state.maps[1].error);
  EXPECT_EQ(map_file::tile_number(state.maps[1].map->at(state.maps[1].map->layers[0], 0, 0)), 9u);

  std::filesystem::remove(dir.path() / "maps/cave.json");
  map_tab::refresh(state, *files);
  ASSERT_EQ(state.maps.size(), 1u);
  // Without cave, town moves from index 1 to 0. A selection left at 1 would point past the end.
  EXPECT_EQ(state.selected, 0) << "the selection follows its map";
}

TEST_F(MapTab, TellsTheTileNumbersUnderTheMouseOfEveryLayerOrTheOneShown) {
  save("maps/town.tmj", map_json());
  map_tab::refresh(state, *files);
  const map_file::Map& m = *map_tab::selected_map(state);
  // At zoom 2 a cell is 32 window pixels; the map starts at (278, 180).
  struct Case {
    float x, y;
    std::optional<std::pair<int, int>> cell;
  } cases[] = {{278, 180, {{0, 0}}},     {309.9f, 211.9f, {{0, 0}}}, {310, 180, {{1, 0}}}, {278 + 95.9f, 180 + 63.9f, {{2, 1}}},
               {278 + 96, 180, std::nullopt}, {278, 180 + 64, std::nullopt}, {277.9f, 180, std::nullopt}};
  // The map covers 3 * 32 = 96 by 2 * 32 = 64 pixels. Left and top edges belong to it, right and
  // bottom edges don't: 95.9 is still in column 2, while 96 is outside.
  for (const auto& c : cases) {
    const auto cell = map_tab::cell_at(state, m, c.x, c.y);
    ASSERT_EQ(cell.has_value(), c.cell.has_value()) << c.x << "," << c.y;
    if (cell) EXPECT_EQ(std::pair(cell->x, cell->y), *c.cell) << c.x << "," << c.y;
  }
  state.pan_x = 100;  // the map's left cells lie behind the viewport's left edge
  EXPECT_FALSE(map_tab::cell_at(state, m, 200, 190)) << "outside the viewport";
  state.pan_x = map_tab::kStartPanX;

  EXPECT_EQ(map_tab::describe_cell(state, m, {1, 0}), "tile (1, 0)  ground: 2  decor: 9 (flip x)");
  // Cell (2, 1) is index 1 * 3 + 2 = 5 in the data, which holds 6 in ground and the twice flipped
  // 2 in decor.
  EXPECT_EQ(map_tab::describe_cell(state, m, {2, 1}), "tile (2, 1)  ground: 6  decor: 2 (flip y diagonal)");
  // L steps from all layers to ground, then to decor, then back to all.
  map_tab::handle_input(pressed({KEY_L}), state);
  EXPECT_EQ(map_tab::describe_cell(state, m, {1, 0}), "tile (1, 0)  ground: 2");
  EXPECT_EQ(map_tab::summary(state, state.maps[0]), "maps/town.tmj  |  3x2 tiles  |  zoom 2.0x  |  layers: ground");
  map_tab::handle_input(pressed({KEY_L}), state);  // the object layer is skipped
  EXPECT_EQ(map_tab::describe_cell(state, m, {1, 0}), "tile (1, 0)  decor: 9 (flip x)");
  map_tab::handle_input(pressed({KEY_L}), state);
  // The count covers tile layers only, so the object layer leaves it at 2.
  EXPECT_EQ(map_tab::summary(state, state.maps[0]), "maps/town.tmj  |  3x2 tiles  |  zoom 2.0x  |  layers: all (2)");
}

TEST_F(MapTab, KeysPickMapsAndPanAndZoomLikeTheTilePicker) {
  save("maps/a.tmj", map_json());
  save("maps/b.tmj", map_json());
  save("maps/c.json", map_json());
  map_tab::refresh(state, *files);
  map_tab::handle_input(pressed({KEY_UP}), state);
  EXPECT_EQ(state.selected, 2) << "up from the first wraps to the last";
  map_tab::handle_input(pressed({KEY_DOWN}), state);
  EXPECT_EQ(state.selected, 0);
  // More presses than needed, so that the zoom is seen to stop at its lower limit and, below, at
  // its upper one.
  for (int i = 0; i < 10; ++i) map_tab::handle_input(pressed({KEY_Q}), state);
  EXPECT_FLOAT_EQ(state.zoom, 0.5f);
  for (int i = 0; i < 50; ++i) map_tab::handle_input(pressed({KEY_E}), state);
  EXPECT_FLOAT_EQ(state.zoom, 20);
  // Half a second moves the view by 200 window pixels, 400 a second, even at zoom 20. A raises
  // pan_x and S lowers pan_y.
  map_tab::handle_input(held({KEY_A, KEY_S}, 0.5f), state);
  EXPECT_FLOAT_EQ(state.pan_x, map_tab::kStartPanX + 200);
  EXPECT_FLOAT_EQ(state.pan_y, map_tab::kStartPanY - 200);
  map_tab::handle_input(pressed({KEY_ZERO}), state);
  EXPECT_FLOAT_EQ(state.pan_x, map_tab::kStartPanX);
  EXPECT_FLOAT_EQ(state.zoom, map_tab::kStartZoom);
}

}  // namespace

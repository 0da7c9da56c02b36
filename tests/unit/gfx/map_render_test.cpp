// gfx.map read back from a real render target: two layers, Tiled's flip
// flags, the camera and the clip, and only the cells on screen drawn.
#include <gtest/gtest.h>
#include <raylib.h>

#include <memory>
#include <string>

#include "gfx/draw_counter.hpp"
#include "project/map_lua.hpp"
#include "support/memory_fs.hpp"
#include "support/render_fixture.hpp"

using render_fixture::Frame;
using render_fixture::GfxLua;
using render_fixture::same;
using render_fixture::str;

namespace {

// Both are palette entries, not raylib's own RED and GREEN, so gfx.pal(8, ...) and
// gfx.transparent(8, ...) further down act on tile 1's pixels.
const Color kRed = palette::color(8);
const Color kGreen = palette::color(11);

// Tiled keeps the flips in the top three bits of a cell's number and the tile id below them. D
// swaps x and y first; H and V mirror the result.
constexpr unsigned H = 0x80000000u, V = 0x40000000u, D = 0x20000000u;

// A map file of w by h tiles with the given layers ("name", cells), tiles from sprites.png at firstgid 1.
std::string map_json(int w, int h, const std::vector<std::pair<std::string, std::string>>& layers) {
  // Tile size, tileset and firstgid are fixed; the image path is relative to maps/, where the
  // tests save. Each layer's text must hold w * h comma-separated cells, since nothing here counts
  // them.
  std::string out = "{\"type\":\"map\",\"orientation\":\"orthogonal\",\"infinite\":false,\"width\":" +
                    std::to_string(w) + ",\"height\":" + std::to_string(h) +
                    ",\"tilewidth\":16,\"tileheight\":16,\"tilesets\":[{\"firstgid\":1,\"name\":\"sheet\","
                    "\"image\":\"../sprites.png\",\"tilewidth\":16,\"tileheight\":16}],\"layers\":[";
  // The std::string around the comma makes the whole chain string concatenation; two bare literals
  // cannot be added.
  for (std::size_t i = 0; i < layers.size(); ++i)
    out += std::string(i ? "," : "") + "{\"type\":\"tilelayer\",\"name\":\"" + layers[i].first + "\",\"width\":" +
           std::to_string(w) + ",\"height\":" + std::to_string(h) + ",\"data\":[" + layers[i].second + "]}";
  return out + "]}";
}

// The same cell value n times, with no comma at either end: cells(2, 0) is "0,0". Callers joining
// runs supply the comma between them.
std::string cells(int n, unsigned value) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string(value);
  return out;
}

class MapRender : public GfxLua {
 protected:
  void SetUp() override {
    GfxLua::SetUp();
    // Tile 1: red with one white pixel on its top row, 3 from the left, so
    // every one of the eight turns puts it somewhere else. Tile 2: green.
    Image img = GenImageColor(32, 16, BLANK);
    // The 32 by 16 sheet holds exactly two 16-pixel tiles side by side, at x 0 and x 16.
    ImageDrawRectangle(&img, 0, 0, 16, 16, kRed);
    ImageDrawPixel(&img, 3, 0, WHITE);
    ImageDrawRectangle(&img, 16, 0, 16, 16, kGreen);
    ctx_.sheet = upload(img);
    ASSERT_NE(ctx_.sheet, nullptr);
    library = std::make_shared<map_lua::Library>(fs, 16);
    ASSERT_TRUE(map_lua::register_map_api(L_, library));
  }
  void TearDown() override {
    // Fixture members are destroyed only after TearDown() has returned, so the recoloured copies
    // are dropped here, before the base class takes down what it set up.
    variants = recolour::Variants{};
    GfxLua::TearDown();
  }

  // setup runs as the chunk's own code and body becomes _draw. Names that setup assigns are
  // globals, so a later call can pass an empty setup and still use m. A failed ASSERT leaves only
  // this helper; the test itself goes on.
  void draw_lua(const std::string& setup, const std::string& body) {
    auto s = run(setup + " function _draw() " + body + " end");
    ASSERT_TRUE(s.ok()) << body << ": " << s.error().display();
  }

  std::shared_ptr<testing_support::MemoryFs> fs = std::make_shared<testing_support::MemoryFs>();
  std::shared_ptr<map_lua::Library> library;
  recolour::Variants variants;
};

TEST_F(MapRender, DrawsLayersOverEachOtherWithTiledsFlips) {
  // Row 0 and 1: tile 1 in each of the eight turns. Rows 2 and 3: green,
  // and a second layer puts tile 1 over one green cell and leaves the rest.
  struct Turn {
    unsigned flags;
    int x, y;  // where the white pixel lands in the cell
  };
  // Worked from the white pixel at (3, 0): H mirrors x to 15 - 3 = 12, V mirrors y to 15, and D
  // swaps the two to (0, 3). H | D swaps first and then mirrors, giving (15, 3); mirroring first
  // would give (0, 12), which is V | D.
  const Turn turns[] = {{0, 3, 0},      {H, 12, 0},     {V, 3, 15},      {D, 0, 3},
                        {H | D, 15, 3}, {V | D, 0, 12}, {H | V | D, 15, 12}, {H | V, 12, 15}};
  std::string ground;
  // Each entry ends in a comma, so the eight green cells can follow directly and make up the 16
  // cells of a 4 by 4 layer. H on tile 1 is written as 2147483649.
  for (const Turn& t : turns) ground += std::to_string(t.flags | 1u) + ",";
  ground += cells(8, 2);
  // In the top layer tile 1 is entry 13, which is row 3, column 1 (3 * 4 + 1), so its top-left
  // pixel is (16, 48). The zeros are empty cells.
  fs->save("maps/two.tmj", map_json(4, 4, {{"ground", ground}, {"top", cells(13, 0) + ",1," + cells(2, 0)}}));

  // The second call leaves out the position; the checks on cell (1, 3) hold only if that means 0,
  // 0.
  draw_lua("m = map.load('two')", "gfx.map(m, 'ground', 0, 0) gfx.map(m, 'top')");
  Frame f(target_);
  f.keep("map_two_layers");
  for (int i = 0; i < 8; ++i) {
    const int cx = (i % 4) * 16, cy = (i / 4) * 16;
    const Turn& t = turns[i];
    EXPECT_TRUE(same(f.at(cx + t.x, cy + t.y), WHITE)) << "turn " << i << ": " << str(f.at(cx + t.x, cy + t.y));
    // Finding white at the right spot is not enough: the count also fails if the turn left a
    // second white pixel elsewhere in the cell.
    int whites = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) whites += same(f.at(cx + x, cy + y), WHITE) ? 1 : 0;
    EXPECT_EQ(whites, 1) << "turn " << i;
    EXPECT_TRUE(same(f.at(cx + 8, cy + 8), kRed)) << "turn " << i;
  }
  EXPECT_TRUE(same(f.at(8, 40), kGreen));
  EXPECT_TRUE(same(f.at(16 + 3, 48), WHITE)) << "the top layer's tile at cell (1, 3)";
  EXPECT_TRUE(same(f.at(16 + 8, 56), kRed));
  EXPECT_TRUE(same(f.at(40, 56), kGreen)) << "an empty cell of the top layer leaves the ground";
}

TEST_F(MapRender, FollowsThePositionCameraAndClip) {
  // A 100 by 100 map: green everywhere, tile 1 at cell (50, 50).
  std::string data;
  // Entry 5050 is row 50, column 50, so that cell's top-left is map pixel (800, 800), the figure
  // the cases below start from.
  for (int i = 0; i < 100 * 100; ++i) data += (i ? "," : "") + std::string(i == 50 * 100 + 50 ? "1" : "2");
  fs->save("maps/big.tmj", map_json(100, 100, {{"ground", data}}));
  struct Case {
    const char* body;
    int x, y;  // where cell (50, 50)'s top-left lands
  };
  // Each landing point is 800 plus the position minus the camera, in whole pixels. The second case
  // gives 9.6 and 4.4, so 10 and 4; the last gives 800 - 810.5 + 10 = -0.5, which goes away from
  // zero to -1. The third sets no camera after the second did, so it also shows that a camera does
  // not outlast its run.
  const Case cases[] = {
      {"gfx.camera(800, 800) gfx.map(m, 'ground', 0, 0)", 0, 0},
      {"gfx.camera(790.4, 795.6) gfx.map(m, 1)", 10, 4},
      {"gfx.map(m, 'ground', -780, -770)", 20, 30},
      {"gfx.camera(-10, -30) gfx.map(m, 'ground', -810.5, -820)", -1, 10},
  };
  for (const Case& c : cases) {
    draw_lua("m = map.load('big')", c.body);
    Frame f(target_);
    for (auto [dx, dy] : {std::pair{3, 0}, {8, 8}, {0, 15}}) {
      const int x = c.x + dx, y = c.y + dy;
      // The last case starts at x = -1, so its probe at (0, 15) falls off the 64 by 64 target and
      // cannot be read.
      if (x < 0 || y < 0 || x >= 64 || y >= 64) continue;
      EXPECT_TRUE(same(f.at(x, y), dx == 3 && dy == 0 ? WHITE : kRed)) << c.body << " at " << x << "," << y;
    }
    // 24 across and 8 down is the middle of the next cell to the right, or 8 to the left if that
    // is past the edge. It must be green, so tile 1 was drawn in one cell only.
    const int gx = c.x + 24 < 64 ? c.x + 24 : c.x - 8, gy = c.y + 8 < 0 ? 8 : c.y + 8;
    EXPECT_TRUE(same(f.at(gx, gy), kGreen)) << c.body << " beside the cell: " << str(f.at(gx, gy));
  }

  // The clip covers x 4 to 13 and y 6 to 17 of the target and is not moved by the camera. The
  // probes sit on its last pixels inside and its first ones outside.
  draw_lua("m = map.load('big')", "gfx.camera(800, 800) gfx.clip(4, 6, 10, 12) gfx.map(m, 'ground')");
  Frame f(target_);
  EXPECT_TRUE(same(f.at(4, 6), kRed));
  EXPECT_TRUE(same(f.at(13, 15), kRed));
  EXPECT_TRUE(same(f.at(13, 17), kGreen)) << "the next row of cells, inside the clip";
  EXPECT_TRUE(same(f.at(3, 6), BLACK));
  EXPECT_TRUE(same(f.at(14, 17), BLACK));
  EXPECT_TRUE(same(f.at(4, 18), BLACK));
  EXPECT_TRUE(same(f.at(40, 40), BLACK));
}

TEST_F(MapRender, DrawsOnlyTheCellsOnScreenOfAHugeMap) {
  fs->save("maps/huge.tmj", map_json(1000, 1000, {{"ground", cells(1000 * 1000, 2)}}));
  struct Case {
    const char* body;
    std::int64_t most;  // quads at most: the cells that touch the 64 by 64 target or the clip
  };
  // 64 / 16 is 4, so an aligned view touches 4 by 4 cells and one off the grid at most 5 by 5.
  // 8000 and 8992 are multiples of 16, so the 16 by 16 clip meets one cell. At camera x -100 the
  // map begins right of the target, and at 16000 (1000 * 16) it has just ended.
  const Case cases[] = {
      {"gfx.map(m, 'ground')", 16},
      {"gfx.camera(8000.5, 9000) gfx.map(m, 'ground')", 25},
      {"gfx.camera(8000, 8992) gfx.clip(0, 0, 16, 16) gfx.map(m, 'ground')", 1},
      {"gfx.map(m, 'ground', 5, -7)", 25},
      {"gfx.camera(-100, 0) gfx.map(m, 'ground')", 0},
      {"gfx.camera(16000, 0) gfx.map(m, 'ground')", 0},
  };
  for (const Case& c : cases) {
    // This uncounted run loads the map, and "m or" keeps it for the later cases, so the million
    // cells are parsed once and outside the count.
    draw_lua("m = m or map.load('huge')", c.body);  // loaded once
    draw_counter::start();
    draw_lua("", c.body);
    const auto counted = draw_counter::take();
    draw_counter::stop();
    EXPECT_LE(counted.quads, c.most) << c.body;
    // Without a lower bound, drawing nothing at all would pass the limit above.
    if (c.most > 0) EXPECT_GE(counted.quads, 1) << c.body;
  }
}

TEST_F(MapRender, HonoursThePaletteSwapAndTransparencyAsSprDoes) {
  // The fixture does not set this pointer itself; this test does, as swapped and hidden colours
  // are what it draws with.
  ctx_.variants = &variants;
  fs->save("maps/one.tmj", map_json(1, 1, {{"ground", "1"}}));
  draw_lua("m = map.load('one')", "gfx.pal(8, 12) gfx.map(m, 'ground')");
  {
    Frame f(target_);
    EXPECT_TRUE(same(f.at(8, 8), palette::color(12))) << str(f.at(8, 8));
  }
  draw_lua("", "gfx.transparent(8, true) gfx.map(m, 'ground')");
  Frame f(target_);
  // Tile 1's red is hidden and the black background shows, while the white pixel, being no palette
  // colour, is still drawn.
  EXPECT_TRUE(same(f.at(8, 8), BLACK)) << str(f.at(8, 8));
  EXPECT_TRUE(same(f.at(3, 0), WHITE));
}

TEST_F(MapRender, BadArgumentsRaise) {
  fs->save("maps/one.tmj", map_json(1, 1, {{"ground", "1"}}));
  // m stays a global of this Lua state, so the snippets below can use it.
  ASSERT_TRUE(run("m = map.load('one')").ok());
  expect_errors({
      {"gfx.map({}, 'ground')", "bad argument #1 to 'gfx.map' (map expected, got table)"},
      {"gfx.map(m, 'sky')", "gfx.map: map one has no layer \"sky\""},
      {"gfx.map(m, 'ground', 'left')", "bad argument #3 to 'gfx.map' (number expected, got string)"},
  });
}

}  // namespace

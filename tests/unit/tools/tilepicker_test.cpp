/*
 * Checks the tile picker: turning a window point into a sprite number, copying that number on a
 * click, and moving, zooming and styling the view by key. Each test sets up a view state and
 * passes it with a sheet size to tile_at, summary or handle_input, which returns a toast text when
 * a tile was clicked. Tiles are 16 pixels wide and high and are numbered from 1, row by row.
 */
#include "tools/tilepicker.hpp"

#include <gtest/gtest.h>
#include <raylib.h>

#include <string>
#include <vector>

#include "input_helpers.hpp"

using tools_test::click;
using tools_test::held;
using tools_test::pressed;

namespace {

constexpr tilepicker::Sheet k128x64{128, 64};

// Shared by the tests in this file, which may run in one process, so a test that reads it has to
// clear it first.
std::vector<std::string> copied;
const tools_ui::Clipboard kClipboard = [](const std::string& t) {
  copied.push_back(t);
  return true;
};

TEST(TilePicker, ASheetOf128By64ShowsItsTilesAndTheSecondTileOfTheSecondRowIs10) {
  tilepicker::State s;
  EXPECT_EQ(tilepicker::summary(s, k128x64), "128x64px  |  8x4 tiles (32 total)  |  zoom 3.0x  overlay: on");
  // At zoom 3 a tile is 48 window pixels; the sheet starts at (62, 180).
  copied.clear();
  // The click is 53 pixels into the sheet both ways, and 53 / 48 gives column 1 and row 1. With 8
  // columns that is 1 * 8 + 1 + 1 = 10.
  auto toast = tilepicker::handle_input(click(62 + 48 + 5, 180 + 48 + 5), s, k128x64, kClipboard);
  EXPECT_EQ(toast, "copied sprite 10 to clipboard");
  EXPECT_EQ(copied, std::vector<std::string>{"10"});
}

TEST(TilePicker, TileNumbersCountRowsByWholeColumns) {
  tilepicker::State s;
  s.zoom = 1;
  s.pan_x = 100;
  s.pan_y = 200;
  const tilepicker::Sheet odd{40, 40};  // two whole columns and rows, a partial strip on the right and bottom
  struct Case {
    float x, y;
    std::optional<int> tile;
  };
  // At zoom 1 the two whole columns end at 100 + 32 = 132. (100, 216) is row 1, column 0, so its
  // tile is 1 * 2 + 0 + 1 = 3.
  const Case cases[] = {
      {100, 200, 1}, {115.9f, 215.9f, 1}, {116, 200, 2}, {100, 216, 3}, {131.9f, 231.9f, 4},
      // The partial strips hold no tile: neither the next row's first one nor one past the last.
      {132, 200, std::nullopt}, {139.9f, 216, std::nullopt}, {100, 232, std::nullopt}, {132, 232, std::nullopt},
      {139.9f, 239.9f, std::nullopt}, {140, 200, std::nullopt}, {99.9f, 200, std::nullopt}, {100, 240, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tilepicker::tile_at(s, odd, c.x, c.y), c.tile) << c.x << "," << c.y;
  EXPECT_EQ(tilepicker::tile_at(s, {8, 64}, 101, 201), std::nullopt);  // narrower than one tile
  EXPECT_EQ(tilepicker::tile_at(s, {64, 8}, 101, 201), std::nullopt);  // lower than one tile
}

TEST(TilePicker, ClicksOutsideTheViewportCopyNothingEvenOnTheSheet) {
  tilepicker::State s;
  s.pan_x = -100;  // the sheet's left part is hidden behind the viewport's edge
  s.pan_y = 100;
  const tilepicker::Sheet big{512, 512};
  // At zoom 3 the sheet reaches from -100 to 1436 across and from 100 to 1636 down, so all these
  // points lie on it and only the viewport decides. Its left and top edges, 22 and 140, are
  // inside; its right and bottom edges, 1258 and 668, are outside.
  EXPECT_EQ(tilepicker::tile_at(s, big, 21.9f, 300), std::nullopt);
  EXPECT_EQ(tilepicker::tile_at(s, big, 300, 139.9f), std::nullopt);
  EXPECT_TRUE(tilepicker::tile_at(s, big, 22, 140));
  EXPECT_EQ(tilepicker::tile_at(s, big, 1258, 300), std::nullopt);
  EXPECT_EQ(tilepicker::tile_at(s, big, 300, 668), std::nullopt);
  EXPECT_EQ(tilepicker::handle_input(click(10, 300), s, big, kClipboard), std::nullopt);
  EXPECT_EQ(tilepicker::handle_input(click(300, 300), s, std::nullopt, kClipboard), std::nullopt);  // no sheet
}

TEST(TilePicker, ZoomStopsAtItsLimitsAndZeroRestoresTheView) {
  tilepicker::State s;
  for (int i = 0; i < 10; ++i) tilepicker::handle_input(pressed({KEY_Q}), s, k128x64, kClipboard);
  EXPECT_FLOAT_EQ(s.zoom, 0.5f);
  for (int i = 0; i < 50; ++i) tilepicker::handle_input(pressed({KEY_E}), s, k128x64, kClipboard);
  EXPECT_FLOAT_EQ(s.zoom, 20);
  // 400 window pixels a second, whatever the zoom: half a second gives 200. A and W raise the pan,
  // D and S lower it. The sums start from 62 and 180, so zooming has left the pan alone.
  tilepicker::handle_input(held({KEY_A, KEY_W}, 0.5f), s, k128x64, kClipboard);
  EXPECT_FLOAT_EQ(s.pan_x, 62 + 200);
  EXPECT_FLOAT_EQ(s.pan_y, 180 + 200);
  tilepicker::handle_input(held({KEY_D, KEY_S}, 0.25f), s, k128x64, kClipboard);
  EXPECT_FLOAT_EQ(s.pan_x, 62 + 100);
  EXPECT_FLOAT_EQ(s.pan_y, 180 + 100);
  tilepicker::handle_input(pressed({KEY_ZERO}), s, k128x64, kClipboard);
  EXPECT_FLOAT_EQ(s.pan_x, 62);
  EXPECT_FLOAT_EQ(s.pan_y, 180);
  EXPECT_FLOAT_EQ(s.zoom, 3);
}

TEST(TilePicker, OverlayTogglesAndTheBackgroundCycles) {
  tilepicker::State s;
  // Set by hand, so the cycle through the three backgrounds doesn't depend on the default one.
  s.background = 0;
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    tilepicker::handle_input(pressed({KEY_B}), s, k128x64, kClipboard);
    seen.push_back(s.background);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
  tilepicker::handle_input(pressed({KEY_R}), s, k128x64, kClipboard);
  EXPECT_FALSE(s.overlay);
  s.zoom = 1.5f;
  EXPECT_EQ(tilepicker::summary(s, {40, 40}), "40x40px  |  2x2 tiles (4 total)  |  zoom 1.5x  overlay: off");
}

TEST(TilePicker, ARefusedClipboardNamesTheSprite) {
  tilepicker::State s;
  const tools_ui::Clipboard refusing = [](const std::string&) { return false; };
  // One pixel inside the sheet's start at (62, 180), so tile 1.
  EXPECT_EQ(tilepicker::handle_input(click(63, 181), s, k128x64, refusing), "sprite 1 (clipboard unavailable)");
}

}  // namespace

// The error panel and the FPS counter as they are drawn over a frame.
#include <gtest/gtest.h>
#include <raylib.h>

#include <algorithm>
#include <string>

#include "gfx/font.hpp"
#include "session/overlay.hpp"
#include "support/render_fixture.hpp"

using render_fixture::Frame;
using render_fixture::GfxRender;
using render_fixture::same;

namespace {

TEST_F(GfxRender, ErrorPanelGeometryAndColours) {
  big_ = LoadRenderTexture(640, 360);
  ASSERT_NE(big_.id, 0u);
  const std::string text =
      "_draw: main.lua:3: attempt to call a nil value (field 'boom')\n2\n3\n4\n5\n6\n7\n8\n9 is not shown";
  draw([&] { overlay::draw(font_.get(), text, 640, 360); }, &big_);
  Frame f(big_);
  f.keep("overlay");
  const overlay::Layout l = overlay::layout(9, 360);
  ASSERT_EQ(l.top, 360 - 276);
  EXPECT_TRUE(same(f.at(320, l.top - 1), Color{0, 0, 0, 255}));
  EXPECT_TRUE(same(f.at(0, l.top), overlay::BORDER));
  EXPECT_TRUE(same(f.at(639, l.top + 1), overlay::BORDER));
  // The background is blended over the black frame at alpha 235.
  const Color bg = f.at(639, l.top + 2);
  EXPECT_NEAR(bg.r, 30 * 235 / 255.0, 1.5);
  EXPECT_NEAR(bg.g, 10 * 235 / 255.0, 1.5);
  EXPECT_NEAR(bg.b, 10 * 235 / 255.0, 1.5);
  EXPECT_TRUE(same(f.at(639, 359), bg));

  auto count = [&](int y0, int y1, int x0, int x1, Color c) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += same(f.at(x, y), c);
    return n;
  };
  // Title, eight message lines and the footer, each in its own colour and row band.
  EXPECT_GT(count(l.title_y, l.title_y + 18, 12, 100, overlay::TITLE_COLOR), 30);
  EXPECT_EQ(count(l.title_y, l.title_y + 18, 0, 12, overlay::TITLE_COLOR), 0);
  for (int i = 0; i < 8; ++i) {
    const int y = l.first_line_y + 22 * i;
    EXPECT_GT(count(y, y + 18, 12, 640, overlay::LINE_COLOR), 5) << "line " << i;
  }
  EXPECT_GT(count(l.footer_y, l.footer_y + 18, 12, 640, overlay::FOOTER_COLOR), 100);
  // The "…" line: three separate dots on one row, not a question mark.
  int dots = 0, ink_rows = 0;
  for (int y = l.ellipsis_y; y < l.ellipsis_y + 18; ++y) {
    int runs = 0;
    bool prev = false;
    for (int x = 12; x < 30; ++x) {
      const bool on = same(f.at(x, y), overlay::LINE_COLOR);
      runs += on && !prev;
      prev = on;
    }
    if (runs) {
      ++ink_rows;
      dots = runs;
    }
  }
  EXPECT_EQ(dots, 3);
  EXPECT_LE(ink_rows, 2);
  // The footer's middle dot is one small dot at mid-height, where the font alone would draw '?'.
  const int dot_x = 12 + static_cast<int>(font::measure("fix & save to reload   ", 18, 0).w);
  int dot_ink = 0, top_ink_row = 99, bottom_ink_row = -1;
  for (int y = l.footer_y; y < l.footer_y + 18; ++y)
    for (int x = dot_x; x < dot_x + 9; ++x)
      if (same(f.at(x, y), overlay::FOOTER_COLOR)) {
        ++dot_ink;
        top_ink_row = std::min(top_ink_row, y - l.footer_y);
        bottom_ink_row = std::max(bottom_ink_row, y - l.footer_y);
      }
  EXPECT_GT(dot_ink, 0);
  EXPECT_LE(dot_ink, 4);
  EXPECT_GE(top_ink_row, 6);
  EXPECT_LE(bottom_ink_row, 9);
}

TEST_F(GfxRender, FpsCounterIsGreenAtTheTopLeft) {
  draw([&] { overlay::draw_fps(font_.get(), 60); });
  Frame f(target_);
  int top = 0, below = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) (y < 12 ? top : below) += same(f.at(x, y), overlay::FPS_COLOR);
  EXPECT_GT(top, 30);
  EXPECT_EQ(below, 0);
}

}  // namespace

// Palette swaps and hidden colours, read back from a real render target:
// shapes and text by their colour argument, sprites by their sheet's pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <raylib.h>

#include <string>

#include "gfx/recolour.hpp"
#include "support/render_fixture.hpp"

using render_fixture::Frame;
using render_fixture::GfxLua;
using render_fixture::ink_of;
using render_fixture::same;
using render_fixture::str;

namespace {

class Recolour : public GfxLua {
 protected:
  void SetUp() override {
    GfxLua::SetUp();
    // 64 by 32 pixels in 16-pixel tiles makes eight tiles, four to a row.
    ctx_.sheet = make_sheet(64, 32, 16);  // tile k filled with colour k, a white corner
    ctx_.variants = &variants_;
  }
  void TearDown() override {
    // Emptied before the base class tears down, because the member's own destructor would run only
    // after TearDown() returns.
    variants_ = recolour::Variants{};
    GfxLua::TearDown();
  }
  void draws(const std::string& body) {
    auto s = run("function _draw() " + body + " end");
    ASSERT_TRUE(s.ok()) << body << ": " << s.error().display();
  }
  // Counts exact matches in the w by h rectangle at (x0, y0); the caller keeps it inside the
  // frame.
  int count(const Frame& f, Color c, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += same(f.at(x, y), c);
    return n;
  }
  recolour::Variants variants_;
};

// Three draws in one frame show that a swap applies from the call onwards and leaves earlier draws
// alone. Sprites count from 1, so the sheet rectangle at x = 16 is tile 2 again, here under the
// swap to 9.
TEST_F(Recolour, ASwappedSpriteRepaintsItsPaletteColoursOnly) {
  // Tile 2 is colour 2 with a white (not a palette colour) corner.
  draws("gfx.pal(2, 12) gfx.spr(2, 0, 0) gfx.pal() gfx.spr(2, 20, 0) gfx.pal(2, 9) gfx.sspr(16, 0, 16, 16, 40, 0)");
  Frame f(target_);
  f.keep("pal_sprite");
  EXPECT_TRUE(same(f.at(5, 5), ink_of(12))) << str(f.at(5, 5));
  EXPECT_TRUE(same(f.at(0, 0), WHITE)) << "white is not in the palette: kept";
  EXPECT_TRUE(same(f.at(25, 5), ink_of(2))) << "gfx.pal() resets";
  EXPECT_TRUE(same(f.at(45, 5), ink_of(9))) << "sheet rectangles swap too";
  // 255 of the 256 pixels change; the one left is the white corner.
  EXPECT_EQ(count(f, ink_of(12), 0, 0, 16, 16), 16 * 16 - 1);
}

TEST_F(Recolour, ShapesAndTextSwapTheirColourArgument) {
  // The swap to 99 comes after the one to 11, and the pixel drawn next must still be 11, so an
  // invalid target leaves the earlier swap in force.
  draws("gfx.pal(8, 11) gfx.rect_fill(0, 0, 4, 4, 8) gfx.text('M', 10, 0, 8) gfx.pixel(20, 0, 7) "
        "gfx.pal(8, 99) gfx.pixel(21, 0, 8)");
  Frame f(target_);
  EXPECT_TRUE(same(f.at(1, 1), ink_of(11))) << str(f.at(1, 1));
  // A loose lower bound, so the test does not depend on the exact shape of the glyph.
  EXPECT_GT(count(f, ink_of(11), 10, 0, 6, 12), 8) << "text ink is swapped";
  // The region spans the rectangle, the letter and both pixels, so a colour 8 that escaped the
  // swap in one of them would show here.
  EXPECT_EQ(count(f, ink_of(8), 0, 0, 64, 12), 0);
  EXPECT_TRUE(same(f.at(20, 0), ink_of(7))) << "other colours keep their own";
  EXPECT_TRUE(same(f.at(21, 0), ink_of(11))) << "a swap to no palette colour changes nothing";
}

TEST_F(Recolour, TransparentColoursOfSpritesAreNotDrawn) {
  // The background is cleared to 5 so that a hidden pixel can be told from one drawn in black. The
  // last sprite is drawn after hiding is switched off and must be whole again.
  draws("gfx.clear(5) gfx.transparent(3, true) gfx.spr(3, 0, 0) gfx.rect_fill(20, 0, 4, 4, 3) "
        "gfx.transparent(3, false) gfx.spr(3, 30, 0)");
  Frame f(target_);
  EXPECT_TRUE(same(f.at(5, 5), ink_of(5))) << "hidden: the background shows " << str(f.at(5, 5));
  EXPECT_TRUE(same(f.at(0, 0), WHITE)) << "the rest of the tile still draws";
  EXPECT_TRUE(same(f.at(21, 1), ink_of(3))) << "shapes are not hidden";
  EXPECT_TRUE(same(f.at(35, 5), ink_of(3)));
}

TEST_F(Recolour, CopiesAreMadeOncePerCombination) {
  // Six sprite draws over three frames use two combinations, 1 to 2 and 1 to 3. A copy made per
  // draw or per frame would leave more than two.
  for (int i = 0; i < 3; ++i) draws("gfx.pal(1, 2) gfx.spr(1, 0, 0) gfx.pal(1, 3) gfx.spr(1, 0, 0)");
  EXPECT_EQ(variants_.size(), 2u);
}

TEST_F(Recolour, ArgumentErrorsUseTheWrappersWords) {
  // Each pair is a snippet and the message it must raise; argument numbers count from 1.
  expect_errors({
      {"gfx.pal(1)", "bad argument #2 to 'gfx.pal' (number expected, got nil)"},
      {"gfx.pal('x', 2)", "bad argument #1 to 'gfx.pal' (number expected, got string)"},
      {"gfx.transparent(1)", "bad argument #2 to 'gfx.transparent' (boolean expected, got nil)"},
      {"gfx.transparent(true, true)", "bad argument #1 to 'gfx.transparent' (number expected, got boolean)"},
  });
}

}  // namespace

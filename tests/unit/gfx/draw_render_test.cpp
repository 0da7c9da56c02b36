// Drawing into a real render target: the palette, shapes on rounded pixels,
// and the gfx.* functions a script calls inside its draw scope.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <raylib.h>

#include <lua.hpp>

#include <string>

#include "gfx/gfx.hpp"
#include "gfx/palette.hpp"
#include "gfx/quads.hpp"
#include "script/lua_bind.hpp"
#include "support/render_fixture.hpp"

using render_fixture::Frame;
using render_fixture::GfxLua;
using render_fixture::GfxRender;
using render_fixture::ink_of;
using render_fixture::same;
using render_fixture::str;
using testing::HasSubstr;

namespace {

// Covers indexes inside the palette (1 and 15) and outside it (16 and -1). Each case redraws the
// target, so no colour carries over from the previous one.
TEST_F(GfxRender, ClearFillsWithThePaletteAndKeepsTheIndexUnchecked) {
  struct Case {
    std::int32_t index;
    Color want;
  } cases[] = {{1, palette::color(1)}, {15, palette::color(15)}, {16, palette::MISSING}, {-1, palette::MISSING}};
  for (const auto& c : cases) {
    draw([&] { gfx::clear(ctx_, c.index); });
    Frame f(target_);
    EXPECT_TRUE(same(f.at(0, 0), c.want)) << c.index << " " << str(f.at(0, 0));
    EXPECT_TRUE(same(f.at(63, 63), c.want)) << c.index;
    // The raw index is kept even when the fill fell back to the missing colour: after 16 the
    // stored value is 16, not a clamped 15.
    EXPECT_EQ(clear_color_, c.index);
  }
}

TEST_F(GfxRender, ShapesLandOnRoundedPixels) {
  // The shapes share one frame but do not overlap, so a wrong pixel points to a single call.
  draw([&] {
    // Halves round away from zero: 1.5 becomes 2 and 2.5 becomes 3. In the same way -0.5 becomes
    // -1; if it became 0, the pixel at (0,0) would be inked and the table below would fail.
    gfx::rect(1.5f, 2.5f, 10, 10, 7);         // outline from (2,3) to (11,12)
    gfx::rect_fill(quads::shapes(), 20.4f, 20.6f, 4, 3, 8);  // x 20..23, y 21..23
    gfx::pixel(-0.5f, 0, 7);                  // lands at (-1,0): outside
    gfx::pixel(30.5f, 2.4f, 11);              // (31,2)
    gfx::line(40, 5.4f, 50, 5, 12);
    gfx::circ_fill(50.5f, 50, 4, 9);          // centre (51,50)
    gfx::circ(20, 50, 6, 14);
    gfx::pixel(33, 2, 99);                    // out-of-range colour: magenta
    gfx::rect(50, 20, -4, 2, 7);              // spans x 46..49, y 20..21
    gfx::rect(60, 60, 0, 3, 7);               // no width: nothing
  });
  Frame f(target_);
  f.keep("shapes");
  const Color black{0, 0, 0, 255};
  // Most shapes are probed on their ink and just outside it, so a shift by one pixel or a size off
  // by one fails.
  struct Px {
    int x, y;
    Color want;
  } expect[] = {
      {2, 3, ink_of(7)},   {11, 3, ink_of(7)},  {2, 12, ink_of(7)},  {11, 12, ink_of(7)}, {6, 3, ink_of(7)},
      {2, 8, ink_of(7)},   {1, 3, black},       {12, 3, black},      {2, 13, black},      {2, 2, black},
      {6, 8, black},       {20, 21, ink_of(8)}, {23, 23, ink_of(8)}, {24, 21, black},     {20, 24, black},
      {19, 21, black},     {20, 20, black},     {0, 0, black},       {31, 2, ink_of(11)}, {30, 2, black},
      {31, 3, black},      {45, 5, ink_of(12)}, {45, 4, black},      {45, 6, black},      {51, 50, ink_of(9)},
      {48, 50, ink_of(9)}, {56, 50, black},     {51, 55, black},     {20, 50, black},     {33, 2, palette::MISSING},
      {46, 20, ink_of(7)}, {49, 21, ink_of(7)}, {50, 20, black},     {45, 20, black},     {60, 60, black},
  };
  for (const auto& p : expect) EXPECT_TRUE(same(f.at(p.x, p.y), p.want)) << p.x << "," << p.y << " " << str(f.at(p.x, p.y));
  // The circle outline has ink about 6 pixels from its centre.
  int ring = 0;
  // The scanned box reaches 10 pixels from the centre (20,50) on every side. Counting ink leaves
  // the exact choice of outline pixels to the rasteriser.
  for (int y = 40; y < 61; ++y)
    for (int x = 10; x < 31; ++x) ring += same(f.at(x, y), ink_of(14));
  // A circle of radius 6 has a circumference of about 37 pixels, so 20 leaves room for rasterising
  // differences but rejects a mostly missing ring.
  EXPECT_GT(ring, 20);
}

TEST_F(GfxLua, DrawScopeDrawsThroughTheWrappedFunctions) {
  const Texture2D* sheet = make_sheet(64, 32, 16);
  ctx_.sheet = sheet;
  auto s = run(R"(
    function _draw(dt)
      gfx.clear(gfx.COLOR_DARK_BLUE)
      gfx.rect(1.5, 2.5, 10, 10, 7)
      gfx.pixel(1, 20, 7, "extra arguments are ignored")
      gfx.rect_fill(30, 30, 2, 2, 8.0)
      gfx.spr_ex(1, 40, 40, true, false)
      gfx.text("A", 20, 0, 10)
    end)");
  // Stops here on a script error, since the pixels would then say nothing about the single calls.
  ASSERT_TRUE(s.ok()) << s.error().display();
  Frame f(target_);
  EXPECT_EQ(clear_color_, 1);
  EXPECT_TRUE(same(f.at(0, 0), palette::color(1)));
  EXPECT_TRUE(same(f.at(2, 3), ink_of(7)));
  EXPECT_TRUE(same(f.at(1, 20), ink_of(7)));
  // The script passed the colour as 8.0, so a float with a whole value must be accepted as an
  // index.
  EXPECT_TRUE(same(f.at(30, 30), ink_of(8)));
  // The white marker sits at the tile's left edge; mirrored in a 16 pixel tile drawn at x 40 it
  // lands at 40 + 15 = 55.
  EXPECT_TRUE(same(f.at(55, 40), Color{255, 255, 255, 255}));
  int text_ink = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 20; x < 26; ++x) text_ink += same(f.at(x, y), ink_of(10));
  EXPECT_GT(text_ink, 8);
}

TEST_F(GfxLua, ArgumentErrorsReachTheScript) {
  struct Case {
    const char* call;
    const char* want;
  } cases[] = {
      {"gfx.rect(1, 2, 3, 4)", "bad argument #5 to 'gfx.rect' (number expected, got nil)"},
      {"gfx.text(42, 0, 0, 7)", "bad argument #1 to 'gfx.text' (string expected, got number)"},
      {"gfx.spr_ex(1, 0, 0, 1, 0)", "bad argument #4 to 'gfx.spr_ex' (boolean expected, got number)"},
      {"gfx.sspr_ex(0, 0, 1, 1, 0, 0, 1, 1, false)", "bad argument #10 to 'gfx.sspr_ex' (boolean expected, got nil)"},
      {"gfx.clear(2^40)", "bad argument #1"},
  };
  for (const auto& c : cases) {
    auto s = run("function _draw() " + std::string(c.call) + " end");
    ASSERT_FALSE(s.ok()) << c.call;
    EXPECT_THAT(s.error().display(), HasSubstr(c.want)) << c.call;
    EXPECT_THAT(s.error().display(), HasSubstr("test:1")) << "raised at the script's line: " << c.call;
  }
}

TEST_F(GfxLua, FunctionsDieWithTheirScope) {
  // The function is stored in a global during the callback and works there; the cases then call
  // it, and a function still reached through gfx, after the scope has ended.
  auto s = run("function _draw() saved = gfx.rect; gfx.rect(0, 0, 1, 1, 7) end");
  ASSERT_TRUE(s.ok()) << s.error().display();
  const std::pair<const char*, const char*> cases[] = {
      {"saved(0, 0, 1, 1, 7)", "later:1: gfx.rect can only be called from _draw"},
      {"gfx.pixel(0, 0, 7)", "later:1: gfx.pixel can only be called from _draw"},
  };
  for (const auto& [later, said] : cases) {
    // The chunk name gives these calls their own position, "later:1", so the message must blame
    // the late caller and not the script that saved the function.
    ASSERT_TRUE(lua::load(L_, later, "=later").ok());
    auto r = lua::pcall(L_, 0, 0);
    ASSERT_FALSE(r.ok()) << later;
    EXPECT_THAT(r.error().display(), HasSubstr(said)) << later;
  }
}

TEST_F(GfxLua, AReplacedGfxTableStopsTheCallback) {
  // The chunk replaces the table before the callback runs, so there is nowhere to put the drawing
  // functions and the run has to fail.
  auto s = run("gfx = 5; drawn = false; function _draw() drawn = true end");
  ASSERT_FALSE(s.ok());
  lua_getglobal(L_, "drawn");
  // Only the body of _draw sets this to true, so false shows that the callback was not entered.
  EXPECT_FALSE(lua_toboolean(L_, -1));
  lua_pop(L_, 1);
}

}  // namespace

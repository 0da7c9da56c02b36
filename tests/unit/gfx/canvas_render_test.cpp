// Canvases, read back from a real render target: drawing into one and then
// onto the screen, twice, across frames, under the camera, the clip and the
// palette swap; clearing; dropping one while it is drawn into; errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <raylib.h>

#include <functional>
#include <string>

#include "gfx/canvas.hpp"
#include "gfx/gl_limits.hpp"
#include "gfx/recolour.hpp"
#include "support/render_fixture.hpp"

using render_fixture::Frame;
using render_fixture::GfxLua;
using render_fixture::ink_of;
using render_fixture::same;
using render_fixture::str;

namespace {

using Expect = std::function<Color(int x, int y)>;

class Canvas : public GfxLua {
 protected:
  void SetUp() override {
    GfxLua::SetUp();
    ctx_.variants = &variants_;
  }
  void TearDown() override {
    variants_ = recolour::Variants{};
    GfxLua::TearDown();
  }
  // The chunk runs first (its globals stay for later frames, as after a
  // reload), then its _draw.
  void draws(const std::string& chunk) {
    auto s = run(chunk);
    ASSERT_TRUE(s.ok()) << chunk << ": " << s.error().display();
  }
  // Every pixel of the 64x64 target against `want`; the first few misses reported.
  void expect_frame(const Expect& want, const char* what) {
    Frame f(target_);
    f.keep(what);
    int wrong = 0;
    for (int y = 0; y < 64 && wrong <= 4; ++y)
      for (int x = 0; x < 64 && wrong <= 4; ++x)
        if (!same(f.at(x, y), want(x, y))) {
          ++wrong;
          ADD_FAILURE() << what << " at " << x << "," << y << ": " << str(f.at(x, y)) << ", want " << str(want(x, y));
        }
  }
  recolour::Variants variants_;
};

bool in(int x, int y, int x0, int y0, int w, int h) { return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h; }

// What the canvas of the first tests holds, by its own pixel: an 8x6 image
// with a 3x2 block of colour 12 at its top left, a pixel of colour 11 at its
// bottom right, the rest transparent.
const char* const kFill =
    "gfx.draw_to(c) gfx.rect_fill(0, 0, 3, 2, 12) gfx.pixel(7, 5, 11) gfx.draw_to() ";
Color canvas_pixel(int cx, int cy, Color under) {
  if (in(cx, cy, 0, 0, 3, 2)) return ink_of(12);
  if (cx == 7 && cy == 5) return ink_of(11);
  return under;
}

TEST_F(Canvas, DrawnTwiceItShowsItsPixelsTheRightWayUpAndItsTransparentOnesLetTheScreenThrough) {
  draws(std::string("c = gfx.canvas(8, 6) function _draw() gfx.clear(1) ") + kFill +
        "gfx.canvas_draw(c, 4, 4) gfx.canvas_draw(c, 30.5, 19.4) end");  // rounds to (31, 19)
  expect_frame(
      [](int x, int y) {
        if (in(x, y, 4, 4, 8, 6)) return canvas_pixel(x - 4, y - 4, ink_of(1));
        if (in(x, y, 31, 19, 8, 6)) return canvas_pixel(x - 31, y - 19, ink_of(1));
        return ink_of(1);  // what went into the canvas never reached the screen
      },
      "canvas_twice");
}

TEST_F(Canvas, StartsTransparentAndKeepsItsPixelsAcrossFrames) {
  // One made in the middle of _draw leaves the draws before and after it on the screen.
  draws(
      "c = gfx.canvas(8, 6) function _draw() gfx.clear(1) local e = gfx.canvas(4, 4) gfx.pixel(50, 50, 7) "
      "gfx.canvas_draw(c, 4, 4) gfx.canvas_draw(e, 0, 0) end");
  expect_frame([](int x, int y) { return x == 50 && y == 50 ? ink_of(7) : ink_of(1); }, "canvas_new");
  draws(std::string("function _draw() ") + kFill + " end");
  draws("function _draw() gfx.clear(2) gfx.canvas_draw(c, 0, 0) end");
  expect_frame([](int x, int y) { return in(x, y, 0, 0, 8, 6) ? canvas_pixel(x, y, ink_of(2)) : ink_of(2); },
               "canvas_next_frame");
}

TEST_F(Canvas, CameraAndClipApplyInsideItInItsOwnPixelsAndToItsDraw) {
  // Set on the screen, they stay for the canvas: the clip in canvas pixels.
  draws(
      "c = gfx.canvas(8, 6) function _draw() gfx.camera(-2, -1) gfx.clip(1, 0, 4, 3) gfx.draw_to(c) "
      "gfx.rect_fill(0, 0, 8, 6, 9) gfx.draw_to() gfx.camera() gfx.clip() gfx.canvas_draw(c, 10, 10) "
      // and the canvas is drawn as a sprite is: moved by the camera, cut by the clip
      "gfx.camera(-30, -20) gfx.clip(41, 21, 10, 10) gfx.canvas_draw(c, 10, 0) end");
  // Inside the canvas: the rectangle spans x 2..7, y 1..5, the clip x 1..4, y 0..2.
  const auto canvas = [](int cx, int cy) { return in(cx, cy, 2, 1, 3, 2) ? ink_of(9) : ink_of(0); };
  expect_frame(
      [&](int x, int y) {
        if (in(x, y, 10, 10, 8, 6)) return canvas(x - 10, y - 10);
        if (in(x, y, 40, 20, 8, 6) && in(x, y, 41, 21, 10, 10)) return canvas(x - 40, y - 20);
        return ink_of(0);
      },
      "canvas_camera_clip");
}

TEST_F(Canvas, ClearFillsAllOfItWhateverTheClipAndTheActiveTargetStays) {
  draws(
      "c = gfx.canvas(8, 6) d = gfx.canvas(4, 4) function _draw() gfx.clip(0, 0, 2, 2) gfx.canvas_clear(c, 8) "
      "gfx.clip() gfx.pixel(63, 63, 7) "           // still on the screen
      "gfx.draw_to(d) gfx.canvas_clear(c, 14) "    // another canvas while drawing into d
      "gfx.pixel(1, 1, 5) gfx.canvas_clear(d, 10) gfx.pixel(0, 0, 3) gfx.draw_to() "  // the clear covers (1, 1)
      "gfx.canvas_draw(c, 0, 0) gfx.canvas_draw(d, 20, 0) "
      "gfx.canvas_clear(d) gfx.canvas_draw(d, 40, 0) end");  // no colour: transparent again
  expect_frame(
      [](int x, int y) {
        if (x == 63 && y == 63) return ink_of(7);
        if (in(x, y, 0, 0, 8, 6)) return ink_of(14);
        if (x == 20 && y == 0) return ink_of(3);
        if (in(x, y, 20, 0, 4, 4)) return ink_of(10);
        return ink_of(0);
      },
      "canvas_clear");
}

TEST_F(Canvas, APaletteSwapRepaintsItsDrawAsItDoesASprite) {
  draws(
      "c = gfx.canvas(8, 6) function _draw() gfx.draw_to(c) gfx.rect_fill(0, 0, 4, 6, 8) gfx.rect_fill(4, 0, 4, 6, 2) "
      "gfx.draw_to() gfx.pal(8, 12) gfx.canvas_draw(c, 0, 0) gfx.pal() gfx.canvas_draw(c, 10, 0) "
      "gfx.transparent(2, true) gfx.canvas_draw(c, 20, 0) end");
  expect_frame(
      [](int x, int y) {
        if (y >= 6) return ink_of(0);
        if (x < 4) return ink_of(12);
        if (x < 8) return ink_of(2);
        if (in(x, y, 10, 0, 4, 6)) return ink_of(8);
        if (in(x, y, 14, 0, 4, 6)) return ink_of(2);
        if (in(x, y, 20, 0, 4, 6)) return ink_of(8);
        return ink_of(0);  // colour 2 hidden
      },
      "canvas_pal");
}

TEST_F(Canvas, OneDroppedWhileDrawnIntoKeepsItsDrawsOffTheScreen) {
  draws(
      "function _draw() gfx.draw_to(gfx.canvas(64, 64)) collectgarbage() collectgarbage() "
      "gfx.rect_fill(0, 0, 64, 64, 8) end");
  lua_gc(L_, LUA_GCCOLLECT);
  expect_frame([](int, int) { return ink_of(0); }, "canvas_dropped");
}

TEST_F(Canvas, TheFrameEndsOnTheScreenWhateverTheScriptLeftActive) {
  auto c = canvas::make(8, 8);
  ASSERT_TRUE(c.ok()) << c.error().display();
  BeginTextureMode(target_);
  ClearBackground(BLACK);
  view::View v;
  v.screen = &target_;
  view::set_camera(v, 5, 5);
  canvas::draw_to(v, &*c);
  view::finish(v);  // as the session does after _draw, before the flash and the FPS overlay
  DrawRectangle(0, 0, 4, 4, ink_of(11));
  EndTextureMode();
  expect_frame([](int x, int y) { return in(x, y, 0, 0, 4, 4) ? ink_of(11) : ink_of(0); }, "canvas_finish");
}

TEST_F(Canvas, ArgumentErrorsUseTheWrappersWords) {
  const int largest = gl_limits::max_texture_size();
  ASSERT_GT(largest, 0);
  const std::string too_wide = "gfx.canvas(" + std::to_string(largest + 1) + ", 1)";
  const std::string refused = "gfx.canvas: creating the " + std::to_string(largest + 1) +
                              "x1 canvas failed: the graphics driver allows at most " + std::to_string(largest) +
                              " pixels on a side";
  ASSERT_TRUE(run("c = gfx.canvas(4, 4)").ok());
  expect_errors({
      {"gfx.canvas('a', 2)", "bad argument #1 to 'gfx.canvas' (number expected, got string)"},
      {"gfx.canvas(2)", "bad argument #2 to 'gfx.canvas' (number expected, got nil)"},
      {"gfx.canvas(0, 4)", "bad argument #1 to `gfx.canvas`: width must be 1 or more"},
      {"gfx.canvas(4, -3)", "bad argument #2 to `gfx.canvas`: height must be 1 or more"},
      {"gfx.canvas(2^40, 4)", "bad argument #1 to `gfx.canvas`: error converting Lua number to i32 (out of range)"},
      {too_wide.c_str(), refused.c_str()},
      {"gfx.draw_to(5)", "bad argument #1 to 'gfx.draw_to' (canvas expected, got number)"},
      {"gfx.draw_to(io.stdout)", "bad argument #1 to 'gfx.draw_to' (canvas expected, got userdata)"},
      {"gfx.canvas_draw(nil, 0, 0)", "bad argument #1 to 'gfx.canvas_draw' (canvas expected, got nil)"},
      {"gfx.canvas_draw(c, 'x', 0)", "bad argument #2 to 'gfx.canvas_draw' (number expected, got string)"},
      {"gfx.canvas_draw(c, 0)", "bad argument #3 to 'gfx.canvas_draw' (number expected, got nil)"},
      {"gfx.draw_to(c) gfx.canvas_draw(c, 0, 0)",
       "bad argument #1 to `gfx.canvas_draw`: it is the canvas being drawn into"},
      {"gfx.canvas_clear({}, 1)", "bad argument #1 to 'gfx.canvas_clear' (canvas expected, got table)"},
      {"gfx.canvas_clear(c, 'red')", "bad argument #2 to 'gfx.canvas_clear' (number expected, got string)"},
  });
  // A failed gfx.canvas lost nothing: the one made before still draws.
  ASSERT_TRUE(run("function _draw() gfx.canvas_clear(c, 9) gfx.canvas_draw(c, 2, 2) end").ok());
  expect_frame([](int x, int y) { return in(x, y, 2, 2, 4, 4) ? ink_of(9) : ink_of(0); }, "canvas_after_errors");
}

}  // namespace

// The camera and the clip rectangle: every drawing function moved by the
// camera and cut by the clip, read back from a real render target.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <raylib.h>

#include <string>
#include <vector>

#include "support/render_fixture.hpp"

using render_fixture::Frame;
using render_fixture::GfxLua;
using render_fixture::same;
using render_fixture::str;

namespace {

// One call of each drawing function, all inside the 64x64 target.
const char* const kCalls[] = {
    "gfx.text('Hi', 20, 20, 7)",
    "gfx.rect(20, 20, 12, 9, 8)",
    "gfx.rect_fill(20, 20, 12, 9, 9)",
    "gfx.circ(30, 30, 6, 10)",
    "gfx.circ_fill(30, 30, 6, 11)",
    "gfx.line(18, 22, 40, 35, 12)",
    "gfx.pixel(26, 25, 14)",
    "gfx.spr(1, 20, 20)",
    "gfx.spr_ex(2, 20, 20, true, true)",
    "gfx.sspr(0, 0, 12, 10, 20, 20)",
    "gfx.sspr_ex(0, 0, 16, 16, 20, 20, 20, 10, true, false)",
    "gfx.clear(3)",
};

// A copy of the whole target, row by row. The tests hold two frames at once, although each new
// frame is drawn into the same target_ and replaces the last.
struct Pixels {
  std::vector<Color> px;
  explicit Pixels(const RenderTexture2D& t) {
    Frame f(t);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) px.push_back(f.at(x, y));
  }
  // Positions outside the target read as black, so a test can look up a shifted position without
  // checking bounds. This fits calls that draw wholly inside the target, as nothing of theirs is
  // lost beyond the edge.
  Color at(int x, int y) const {
    if (x < 0 || y < 0 || x >= 64 || y >= 64) return BLACK;
    return px[static_cast<std::size_t>(y * 64 + x)];
  }
};

class View : public GfxLua {
 protected:
  // The sprite calls in kCalls draw nothing without a sheet, so it has to be in place before the
  // first frame.
  void SetUp() override {
    GfxLua::SetUp();
    ctx_.sheet = make_sheet(64, 32, 16);
  }
  // Runs the body as the script's _draw and returns what the target then holds. The check is an
  // EXPECT because googletest's ASSERT macros only work in functions that return void.
  Pixels frame_of(const std::string& body) {
    auto s = run("function _draw() " + body + " end");
    EXPECT_TRUE(s.ok()) << body << ": " << s.error().display();
    return Pixels(target_);
  }
};

// A camera at (7, -5) shows at (x, y) what was at (x + 7, y - 5) without it: something drawn at
// (20, 20) appears at (13, 25).
TEST_F(View, TheCameraMovesEveryDrawingFunction) {
  for (const char* call : kCalls) {
    const Pixels plain = frame_of(call);
    const Pixels moved = frame_of(std::string("gfx.camera(7.4, -4.6) ") + call);  // rounds to (7, -5)
    int ink = 0, wrong = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Two black frames would match at any offset, so the plain one must contain some ink.
        ink += !same(plain.at(x, y), BLACK);
        wrong += !same(moved.at(x, y), plain.at(x + 7, y - 5));
      }
    // A clear ignores the camera, so the shifted lookup does not apply: near the right edge it
    // would read black from outside the target where the clear has painted.
    if (std::string(call).starts_with("gfx.clear")) {
      EXPECT_TRUE(same(moved.at(0, 0), plain.at(0, 0))) << "a clear fills the whole target";
      continue;
    }
    EXPECT_GT(ink, 0) << call;
    EXPECT_EQ(wrong, 0) << call;
  }
}

// The negative height makes the clip reach upwards from y 25. With the camera at (3, 2),
// gfx.pixel's point (26, 25) lands at (23, 23), inside the clip. The clear needs no exception
// here, as the lookups inside the clip stay within the target.
TEST_F(View, TheClipCutsEveryDrawingFunctionWhateverTheCamera) {
  for (const char* call : kCalls) {
    const Pixels plain = frame_of(call);
    // The clip is in target pixels: the camera moves what is drawn, not the clip.
    const Pixels cut = frame_of(std::string("gfx.camera(3, 2) gfx.clip(22, 25, 8, -4) ") + call);  // x 22..29, y 21..24
    int inside_ink = 0, wrong = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool in = x >= 22 && x < 30 && y >= 21 && y < 25;
        const Color want = in ? plain.at(x + 3, y + 2) : BLACK;
        // Counts expected ink within the clip, since a call that misses it would match on black
        // alone.
        inside_ink += in && !same(want, BLACK);
        if (!same(cut.at(x, y), want)) {
          ++wrong;
          ADD_FAILURE() << call << " at " << x << "," << y << ": " << str(cut.at(x, y));
          // Leaves the current row only; each later row can still report one more pixel.
          if (wrong > 3) break;
        }
      }
    EXPECT_EQ(wrong, 0) << call;
    if (!std::string(call).starts_with("gfx.circ(")) EXPECT_GT(inside_ink, 0) << call;
  }
}

TEST_F(View, ResettingBringsBackTheWholeTargetAndNoOffset) {
  const Pixels plain = frame_of("gfx.rect_fill(20, 20, 12, 9, 9)");
  // Either leftover would show: the 2x2 clip would hide the rectangle entirely, and the camera
  // would move it to (10, 10).
  const Pixels reset = frame_of(
      "gfx.camera(10, 10) gfx.clip(0, 0, 2, 2) gfx.camera() gfx.clip() gfx.rect_fill(20, 20, 12, 9, 9)");
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_TRUE(same(reset.at(x, y), plain.at(x, y))) << x << "," << y;
  // A new frame starts without them: nothing set by the last frame stays.
  frame_of("gfx.camera(10, 10) gfx.clip(0, 0, 2, 2)");
  const Pixels next = frame_of("gfx.rect_fill(20, 20, 12, 9, 9)");
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_TRUE(same(next.at(x, y), plain.at(x, y))) << x << "," << y;
}

// The rectangle covers the whole target, so a clip of width 0 taken as no clip would show at once.
TEST_F(View, AClipOfNoSizeDrawsNothing) {
  const Pixels none = frame_of("gfx.clip(10, 10, 0, 5) gfx.rect_fill(0, 0, 64, 64, 7)");
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_TRUE(same(none.at(x, y), BLACK)) << x << "," << y;
}

// Only a call without arguments resets the clip: a nil first argument followed by numbers is an
// error, and so is a missing fourth.
TEST_F(View, ArgumentErrorsUseTheWrappersWords) {
  expect_errors({
      {"gfx.camera('a', 0)", "bad argument #1 to 'gfx.camera' (number expected, got string)"},
      {"gfx.camera(0, true)", "bad argument #2 to 'gfx.camera' (number expected, got boolean)"},
      {"gfx.clip(1, 2, 3)", "bad argument #4 to 'gfx.clip' (number expected, got nil)"},
      {"gfx.clip(nil, 2, 3, 4)", "bad argument #1 to 'gfx.clip' (number expected, got nil)"},
      {"gfx.clip(1, 2, {}, 4)", "bad argument #3 to 'gfx.clip' (number expected, got table)"},
  });
}

}  // namespace

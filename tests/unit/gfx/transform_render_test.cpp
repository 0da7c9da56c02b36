// Rotated and scaled tiles and scaled text, read back from a real render
// target and held against pixels worked out by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <raylib.h>

#include <cmath>
#include <string>

#include "gfx/font.hpp"
#include "gfx/font_lua.hpp"
#include "support/render_fixture.hpp"

using render_fixture::Frame;
using render_fixture::GfxLua;
using render_fixture::ink_of;
using render_fixture::same;
using render_fixture::str;

namespace {

class Transform : public GfxLua {
 protected:
  // One 16x16 tile of sixteen 4x4 blocks, block (bx, by) in colour by*4+bx
  // (colour 0 is black, so block (0, 0) shows as colour 7 instead).
  static int block_colour(int sx, int sy) {
    const int k = (sy / 4) * 4 + sx / 4;
    return k == 0 ? 7 : k;
  }
  void SetUp() override {
    GfxLua::SetUp();
    Image img = GenImageColor(16, 16, BLANK);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ImageDrawPixel(&img, x, y, palette::color(block_colour(x, y)));
    ctx_.sheet = upload(img);
    ASSERT_NE(ctx_.sheet, nullptr);
  }
  void draws(const std::string& body) {
    auto s = run("function _draw() " + body + " end");
    ASSERT_TRUE(s.ok()) << body << ": " << s.error().display();
  }
};

TEST_F(Transform, RotatedTilesMatchHandComputedPixels) {
  struct Case {
    const char* args;  // after the index: x, y, angle[, scale, ox, oy]
    float x, y, turns, scale, ox, oy;
  } cases[] = {
      {"32, 32, 0.25", 32, 32, 0.25f, 1, 8, 8},
      {"32, 32, 0.125", 32, 32, 0.125f, 1, 8, 8},
      {"30, 31, 0.125, 1.5", 30, 31, 0.125f, 1.5f, 8, 8},
      {"20, 20, -0.25, 2, 0, 0", 20, 20, -0.25f, 2, 0, 0},
  };
  for (const auto& c : cases) {
    draws(std::string("gfx.spr_rot(1, ") + c.args + ")");
    Frame f(target_);
    f.keep(std::string("spr_rot_") + std::to_string(&c - cases));
    // Each pixel centre, turned back by the angle (clockwise on screen, y
    // down) and scaled back, names the texel drawn there.
    const double a = c.turns * 2 * M_PI, ca = std::cos(a), sa = std::sin(a);
    int checked = 0, inked = 0;
    for (int py = 0; py < 64; ++py)
      for (int px = 0; px < 64; ++px) {
        const double u = px + 0.5 - c.x, v = py + 0.5 - c.y;
        const double sx = (u * ca + v * sa) / c.scale + c.ox, sy = (-u * sa + v * ca) / c.scale + c.oy;
        // Centres too close to a texel edge may go either way.
        auto near_edge = [](double t) { return std::fabs(t - std::round(t)) < 0.05; };
        if (near_edge(sx) || near_edge(sy)) continue;
        const bool inside = sx > 0 && sy > 0 && sx < 16 && sy < 16;
        const Color want = inside ? ink_of(block_colour(static_cast<int>(sx), static_cast<int>(sy))) : BLACK;
        ++checked;
        inked += inside;
        EXPECT_TRUE(same(f.at(px, py), want))
            << c.args << " at " << px << "," << py << ": " << str(f.at(px, py)) << " want " << str(want);
      }
    EXPECT_GT(inked, 200) << c.args;
    EXPECT_GT(checked, 64 * 64 / 2) << c.args;
  }
}

TEST_F(Transform, AQuarterTurnPutsTheTopLeftBlockTopRight) {
  draws("gfx.spr_rot(1, 32, 32, 0.25)");
  Frame f(target_);
  EXPECT_TRUE(same(f.at(39, 24), ink_of(7))) << str(f.at(39, 24));  // block (0, 0)
  EXPECT_TRUE(same(f.at(24, 24), ink_of(12))) << str(f.at(24, 24));  // block (0, 3)
  EXPECT_TRUE(same(f.at(40, 24), BLACK));
  EXPECT_TRUE(same(f.at(23, 24), BLACK));
}

TEST_F(Transform, ScaledTextIsTheSameTextInBiggerPixels) {
  draws("gfx.text('Ag', 1, 2, 7)");
  Frame small(target_);
  draws("gfx.text('Ag', 1, 2, 7, 3)");
  Frame big(target_);
  int ink = 0;
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 36; ++x) {
      const Color want = small.at(1 + x / 3, 2 + y / 3);
      ink += same(want, ink_of(7));
      ASSERT_TRUE(same(big.at(1 + x, 2 + y), want)) << x << "," << y;
    }
  EXPECT_GT(ink, 30);
}

TEST_F(Transform, MeasureTextAgreesWithScaledText) {
  ASSERT_TRUE(font::register_measure_text(L_).ok());
  auto s = run(R"(
    function _draw()
      w1, h1 = pomki.measure_text("abc", 2)
      w2, h2 = pomki.measure_text("ab\nc")
      w3, h3 = pomki.measure_text("ab\nc", 3)
      gfx.text("ab\nc", 0, 0, 7, 3)
    end)");
  ASSERT_TRUE(s.ok()) << s.error().display();
  auto num = [&](const char* g) {
    lua_getglobal(L_, g);
    const auto v = lua_tointeger(L_, -1);
    lua_pop(L_, 1);
    return v;
  };
  EXPECT_EQ(num("w1"), 36);
  EXPECT_EQ(num("h1"), 24);
  EXPECT_EQ(num("w2"), 12);
  EXPECT_EQ(num("h2"), 26);
  EXPECT_EQ(num("w3"), 36);
  EXPECT_EQ(num("h3"), 36 + 36 + 2);
  // The second line starts 38 pixels down: 3 times the font's 12 and raylib's 2.
  Frame f(target_);
  int below = 0, on_second = 0;
  for (int x = 0; x < 64; ++x) {
    for (int y = 38; y < 64; ++y) on_second += same(f.at(x, y), ink_of(7));
    for (int y = 36; y < 38; ++y) below += same(f.at(x, y), ink_of(7));
  }
  EXPECT_GT(on_second, 9);
  EXPECT_EQ(below, 0);
}

TEST_F(Transform, ArgumentErrorsUseTheWrappersWords) {
  ASSERT_TRUE(font::register_measure_text(L_).ok());
  expect_errors({
      {"gfx.spr_rot(1, 0, 0)", "bad argument #4 to 'gfx.spr_rot' (number expected, got nil)"},
      {"gfx.spr_rot(1, 0, 0, 0.5, 0)", "bad argument #5 to `gfx.spr_rot`: scale must be above 0"},
      {"gfx.spr_rot(1, 0, 0, 0.5, 1, 'x')", "bad argument #6 to `gfx.spr_rot`"},
      {"gfx.text('a', 0, 0, 7, 0)", "bad argument #5 to `gfx.text`: scale must be 1 or more"},
      {"gfx.text('a', 0, 0)", "bad argument #4 to 'gfx.text' (number expected, got nil)"},
      {"pomki.measure_text('a', -1)", "bad argument #2 to `pomki.measure_text`: scale must be 1 or more"},
  });
}

}  // namespace

// gfx.circ_fill and gfx.circ draw, pixel for pixel, what raylib's own
// DrawCircle and DrawCircleLines draw for whole-pixel centres and radii, with
// far fewer vertices.
#include <gtest/gtest.h>
#include <raylib.h>
#include <rlgl.h>

#include <string>
#include <vector>

#include "gfx/circles.hpp"
#include "gfx/gfx.hpp"
#include "gfx/palette.hpp"
#include "support/render_fixture.hpp"

using render_fixture::SideBySide;

namespace {

constexpr int W = 1280, H = 200;

struct Spot {
  int x, y;
};

// One circle per cell, far enough apart not to touch, at odd offsets, plus
// two cut by the target's edges.
std::vector<Spot> spots() {
  std::vector<Spot> s{{0, 0}, {W - 1, H - 1}};
  for (int k = 1; k <= 12; ++k) s.push_back({91 * k + k, 42 + (k * 13) % 110});
  return s;
}

class CircleRender : public SideBySide {
 protected:
  CircleRender() : SideBySide(W, H) {}
};

// A game's usual target: the GPU's coordinates differ with the target's size.
class SmallTargetCircles : public SideBySide {
 protected:
  static constexpr int SW = 320, SH = 180;
  SmallTargetCircles() : SideBySide(SW, SH) {}
};

TEST_F(CircleRender, EveryPixelAsRaylibDrawsItForWholeRadii) {
  const Color ink = palette::color(9);
  for (const bool outlined : {false, true})
    for (int r = 0; r <= circles::MAX_RADIUS; ++r) {
      // A camera translation (a pushed matrix) on every fourth radius.
      const bool moved = r % 4 == 1 || r % 4 == 2;
      auto body = [&](bool old_path) {
        if (moved) rlPushMatrix(), rlTranslatef(-3, 5, 0);
        for (const auto& p : spots()) {
          const auto fr = static_cast<float>(r);
          if (old_path && outlined) DrawCircleLines(p.x, p.y, fr, ink);
          else if (old_path) DrawCircle(p.x, p.y, fr, ink);
          else if (outlined) gfx::circ(static_cast<float>(p.x), static_cast<float>(p.y), fr, 9);
          else gfx::circ_fill(static_cast<float>(p.x), static_cast<float>(p.y), fr, 9);
        }
        if (moved) rlPopMatrix();
      };
      draw([&] { body(true); }, &old_);
      draw([&] { body(false); }, &now_);
      const auto c = compare(std::string(outlined ? "circ" : "circ_fill") + "-r" + std::to_string(r));
      EXPECT_EQ(c.differing, 0) << c.first;
      if (r > 0) EXPECT_GT(c.inked, 0) << r;
    }
}

// Outlines over grids of circles shifted through every offset of a cell: at
// odd radii the GPU's lines light a few pixels differently from place to
// place, so the tables must hold for every position at the radii they serve.
TEST_F(SmallTargetCircles, OutlinesMatchAtShiftedPositions) {
  const Color ink = palette::color(7);
  for (int r = 0; r <= 12; r += 2) {
    const int step = 2 * r + 4;
    for (int shift = 0; shift < step; ++shift) {
      auto body = [&](bool old_path) {
        for (int y = r + 1 + (2 * shift) % step; y + r + 1 < SH; y += step)
          for (int x = r + 1 + shift; x + r + 1 < SW; x += step)
            if (old_path) DrawCircleLines(x, y, static_cast<float>(r), ink);
            else gfx::circ(static_cast<float>(x), static_cast<float>(y), static_cast<float>(r), 7);
      };
      draw([&] { body(true); }, &old_);
      draw([&] { body(false); }, &now_);
      const auto c = compare("circ-grid-r" + std::to_string(r) + "-" + std::to_string(shift));
      ASSERT_EQ(c.differing, 0) << c.first;
      if (r > 0) ASSERT_GT(c.inked, 0) << r;
    }
  }
}

TEST(CircleRuns, FewerVerticesThanThe36SidedPolygon) {
  // raylib: 18 quads whatever the radius; radius 2 to 6 take 3 to 7.
  for (int r = 1; r <= 6; ++r) EXPECT_LE(circles::filled(r).size(), static_cast<std::size_t>(r + 1)) << r;
  EXPECT_TRUE(circles::filled(0).empty());
}

TEST(CircleRuns, OutlinesTakeFewerQuadsThanRaylibsLines) {
  for (int r = 2; r <= 12; r += 2) EXPECT_LT(circles::outline(r).size(), circles::OUTLINE_LINES) << r;
  EXPECT_TRUE(circles::outline(0).empty());
}

TEST(CircleRuns, OnlyWholeRadiiWithFewerQuadsTakeTheRuns) {
  struct Case {
    float r;
    int want;
  } cases[] = {{0, 0}, {3, 3}, {15, 15}, {16, -1}, {40, -1}, {2.5f, -1}, {41, -1}, {-1, -1}, {0.001f, -1}};
  for (const auto& c : cases) EXPECT_EQ(circles::table_radius(c.r), c.want) << c.r;
  // Outlines: even whole radii only, while the runs stay fewer than the lines.
  const Case outlined[] = {{0, 0}, {2, 2}, {3, -1}, {6, 6}, {2.5f, -1}, {-2, -1}, {42, -1}};
  for (const auto& c : outlined) EXPECT_EQ(circles::outline_radius(c.r), c.want) << c.r;
}

}  // namespace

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

using render_fixture::Frame;
using render_fixture::GfxRender;
using render_fixture::same;
using render_fixture::str;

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

class CircleRender : public GfxRender {
 protected:
  void SetUp() override {
    GfxRender::SetUp();
    old_ = LoadRenderTexture(W, H);
    now_ = LoadRenderTexture(W, H);
    ASSERT_NE(old_.id, 0u);
    ASSERT_NE(now_.id, 0u);
  }
  void TearDown() override {
    UnloadRenderTexture(old_);
    UnloadRenderTexture(now_);
    GfxRender::TearDown();
  }
  // How many pixels differ, with the first few described.
  int compare(const std::string& what, std::string* first) {
    Frame a(old_), b(now_);
    int diff = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (!same(a.at(x, y), b.at(x, y))) {
          if (++diff <= 4) *first += what + " at " + std::to_string(x) + "," + std::to_string(y) + " was " +
                                     str(a.at(x, y)) + " now " + str(b.at(x, y)) + "\n";
        }
    if (diff) a.keep(what + "-old"), b.keep(what + "-now");
    return diff;
  }
  RenderTexture2D old_{}, now_{};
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
      std::string first;
      const std::string what = std::string(outlined ? "circ" : "circ_fill") + "-r" + std::to_string(r);
      EXPECT_EQ(compare(what, &first), 0) << first;
    }
}

// Outlines over grids of circles shifted through every offset of a cell: at
// odd radii the GPU's lines light a few pixels differently from place to
// place, so the tables must hold for every position at the radii they serve.
TEST_F(CircleRender, OutlinesMatchAtShiftedPositions) {
  const Color ink = palette::color(7);
  for (int r = 0; r <= 12; r += 2) {
    const int step = 2 * r + 4;
    for (int shift = 0; shift < step; ++shift) {
      auto body = [&](bool old_path) {
        for (int y = r + 1 + (2 * shift) % step; y + r + 1 < H; y += step)
          for (int x = r + 1 + shift; x + r + 1 < W; x += step)
            if (old_path) DrawCircleLines(x, y, static_cast<float>(r), ink);
            else gfx::circ(static_cast<float>(x), static_cast<float>(y), static_cast<float>(r), 7);
      };
      draw([&] { body(true); }, &old_);
      draw([&] { body(false); }, &now_);
      std::string first;
      ASSERT_EQ(compare("circ-grid-r" + std::to_string(r) + "-" + std::to_string(shift), &first), 0) << first;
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

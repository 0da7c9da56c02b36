/*
 * Checks two size calculations that need no window: the starting window scale, and the conversion
 * of a script's float size to whole pixels, which gives no result when the size can't be used.
 */
#include "session/render.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

TEST(Render, InitialWindowScaleDependsOnLargerDimension) {
  // The limit is 640 on the longer side, in either orientation: 640 still doubles and 641 doesn't.
  struct Case { int w, h, scale; } cases[] = {
      {320, 180, 2}, {640, 360, 2}, {360, 640, 2}, {641, 100, 1}, {800, 450, 1}};
  for (const auto& c : cases) EXPECT_EQ(render::initial_window_scale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

TEST(Render, GamePixelsTruncateAndRefuseSizesNoTargetCanHave) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case { float w, h; int pw, ph; } fits[] = {
      {320, 180, 320, 180}, {480.5f, 270.9f, 480, 270}, {1, 1, 1, 1}, {render::kMaxGameSide, 1, 1 << 20, 1}};
  for (const auto& c : fits) {
    auto px = render::game_pixels(c.w, c.h);
    ASSERT_TRUE(px) << c.w << "x" << c.h;
    EXPECT_EQ(px->w, c.pw);
    EXPECT_EQ(px->h, c.ph);
  }
  // 0.5 is refused because it truncates to 0 pixels; NaN, infinities and oversized values have to
  // be caught before the conversion to int, which is undefined for values out of range.
  for (auto [w, h] : {std::pair{1e30f, 180.0f}, {320.0f, inf}, {nan, 180.0f}, {0.5f, 180.0f},
                      {render::kMaxGameSide * 2, 180.0f}, {-inf, 180.0f}})
    EXPECT_FALSE(render::game_pixels(w, h)) << w << "x" << h;
}

/*
 * Checks the indicator's alpha at four times, and that its red, green and blue stay fixed.
 */
#include "capture/indicator.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace {

TEST(Indicator, PulsesBetweenAFifthAndFullAlpha) {
  constexpr double pi = std::numbers::pi;
  // The alphas fit 255 * (0.6 + 0.4 * sin(4t)) with the fraction dropped: t = 1 gives 75.8, so 75.
  struct Case {
    double t;
    int alpha;
  } cases[] = {{0, 153}, {pi / 8, 255}, {3 * pi / 8, 50}, {1.0, 75}};
  for (const Case& c : cases) {
    const Color col = indicator::colour(c.t);
    EXPECT_EQ(col.a, c.alpha) << c.t;
    EXPECT_EQ(col.r, 220);
    EXPECT_EQ(col.g, 60);
    EXPECT_EQ(col.b, 60);
  }
}

}  // namespace

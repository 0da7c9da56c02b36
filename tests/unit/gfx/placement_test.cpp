#include "gfx/placement.hpp"

#include <gtest/gtest.h>

TEST(Placement, KeepsAspectAndCentres) {
  struct Case {
    int W, H;
    bool pixel_perfect;
    float scale, dest_w, dest_h;
  } cases[] = {
      {1000, 600, true, 3.0f, 960, 540},       // bars on both axes
      {1000, 600, false, 3.125f, 1000, 562.5f}, // bars only top and bottom
      {640, 360, false, 2.0f, 640, 360},
      {200, 100, false, 1.0f, 320, 180},       // smaller than the game: cropped, not shrunk
      {1280, 1000, true, 4.0f, 1280, 720},
  };
  for (const auto& c : cases) {
    auto p = placement::place(c.W, c.H, 320, 180, c.pixel_perfect);
    EXPECT_FLOAT_EQ(p.scale, c.scale) << c.W << "x" << c.H;
    EXPECT_FLOAT_EQ(p.dest_w, c.dest_w);
    EXPECT_FLOAT_EQ(p.dest_h, c.dest_h);
  }
  auto odd = placement::place(1001, 601, 320, 180, false);
  EXPECT_FLOAT_EQ(odd.centre_x, 500);
  EXPECT_FLOAT_EQ(odd.centre_y, 300);
}

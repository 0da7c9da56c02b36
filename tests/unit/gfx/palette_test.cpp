/*
 * Checks the palette lookup and the two pixel-rounding helpers as plain functions, with no window
 * or Lua state. Lookups are held against the entry table inside the range and against one magenta
 * fallback outside it. Rounding is run through a table of edge values that both helpers must agree
 * on.
 */
#include "gfx/palette.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace {

// raylib's Color is a plain C struct without an operator==, so the channels are compared one by
// one, alpha included.
bool same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

}  // namespace

TEST(Palette, IndicesInRangeGiveTheirOpaqueEntry) {
  const auto& entries = palette::entries();
  // A set drops duplicates, so a size of 16 at the end means 16 different names.
  std::set<std::string> names;
  for (int i = 0; i < palette::COUNT; ++i) {
    const Color c = palette::color(i);
    EXPECT_TRUE(same(c, Color{entries[i].r, entries[i].g, entries[i].b, 255})) << i;
    EXPECT_FALSE(same(c, palette::MISSING)) << "palette colour " << i << " must differ from the magenta fallback";
    names.insert(entries[i].name);
  }
  EXPECT_EQ(names.size(), 16u);
  // Spot checks of the documented table, at both ends and in the middle.
  EXPECT_STREQ(entries[0].name, "COLOR_BLACK");
  EXPECT_TRUE(same(palette::color(0), Color{0, 0, 0, 255}));
  EXPECT_STREQ(entries[8].name, "COLOR_RED");
  EXPECT_TRUE(same(palette::color(8), Color{255, 0, 77, 255}));
  EXPECT_STREQ(entries[15].name, "COLOR_PEACH");
  EXPECT_TRUE(same(palette::color(15), Color{255, 204, 170, 255}));
}

TEST(Palette, EveryOtherIndexIsMagenta) {
  // 16 and -1 lie just outside the range. An index wrapped modulo 16 would turn 16 and -16 into
  // entry 0, so those two also rule out wrapping.
  for (std::int32_t i : {16, 17, 255, -1, -16, std::numeric_limits<std::int32_t>::min(),
                         std::numeric_limits<std::int32_t>::max()}) {
    EXPECT_TRUE(same(palette::color(i), Color{255, 0, 255, 255})) << i;
  }
}

TEST(Palette, RoundingHalvesAwayFromZeroAndSaturates) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  const float inf = std::numeric_limits<float>::infinity();
  // Floats near 2^31 are 128 apart, so 2147483520 is the largest one that fits an int32; the next,
  // 2147483648, saturates to the maximum. -2147483648 fits exactly, and NaN gives 0.
  struct Case {
    float in;
    std::int32_t out;
  } cases[] = {
      {0.0f, 0},          {-0.0f, 0},         {2.5f, 3},          {-2.5f, -3},         {1.5f, 2},
      {0.5f, 1},          {-0.5f, -1},        {1.49f, 1},         {-1.49f, -1},        {7.0f, 7},
      {-7.0f, -7},        {2147483520.0f, 2147483520},              {-2147483648.0f, kMin},
      {2147483648.0f, kMax},                  {3e9f, kMax},       {-3e9f, kMin},       {inf, kMax},
      {-inf, kMin},       {std::nanf(""), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(palette::round_px(c.in), c.out) << c.in;
    // round_pos gives the same whole number as a float, so at the top end the expected value is
    // 2147483648, the float nearest to the int32 maximum.
    EXPECT_EQ(palette::round_pos(c.in), static_cast<float>(c.out)) << c.in;
  }
}

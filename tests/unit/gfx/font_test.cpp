#include "gfx/font.hpp"

#include <gtest/gtest.h>
#include <raylib.h>

#include <string>
#include <string_view>

#include "base/embedded.hpp"

using namespace std::string_literals;

TEST(Font, MeasureTextTable) {
  struct Case {
    std::string text;
    int w, h;
  } cases[] = {
      {"Game Over", 52, 12},
      {"a\nbc", 12, 26},
      {"", 0, 0},
      {"\u00e9", 6, 12},        // a non-ASCII letter is one '?'
      {"()", 9, 12},
      {"abc", 18, 12},
      {"\t", 6, 12},            // tab is not in the font: measured as '?'
      {" ", 4, 12},
      {"!'),.:;]`|", 40, 12},
      {"\"([{}", 25, 12},
      {"ab\n\nc", 12, 40},      // two newlines: 12 + 14 + 14
      {"\n", 0, 26},
      {"wide\nx", 24, 26},      // the widest line counts
      {"\xff", 6, 12},          // malformed UTF-8: one '?' per bad byte
      {"\xe2\x82", 12, 12},     // truncated sequence: each byte alone
      {"\xf0\x9f\x99\x82", 6, 12},  // one code point outside the font
      {"ab\0cd"s, 12, 12},      // measured up to the NUL
      {"\0abc"s, 0, 0},
  };
  for (const auto& c : cases) {
    const auto got = font::measure_text(c.text);
    EXPECT_EQ(got.w, c.w) << "'" << c.text << "'";
    EXPECT_EQ(got.h, c.h) << "'" << c.text << "'";
  }
}

TEST(Font, MeasureScalesWithSizeAndCountsSpacingPerCodePoint) {
  // At 18 every advance is 1.5 times larger and a newline adds 18 + 2.
  auto s = font::measure("Game Over", 18, 0);
  EXPECT_FLOAT_EQ(s.w, 78);
  EXPECT_FLOAT_EQ(s.h, 18);
  s = font::measure("ab\ncde", 18, 0);
  EXPECT_FLOAT_EQ(s.w, 27);
  EXPECT_FLOAT_EQ(s.h, 38);
  // Spacing is added between the code points of the longest line (by count).
  s = font::measure("ab\ncde", 12, 2);
  EXPECT_FLOAT_EQ(s.w, 18 + 2 * 2);
  s = font::measure("\u00e9\u00e9", 12, 1);
  EXPECT_FLOAT_EQ(s.w, 12 + 1);
}

TEST(Font, DecodesCodePointsLikeTheTextRenderer) {
  struct Case {
    std::string bytes;
    int cp, len;
  } cases[] = {
      {"A", 'A', 1},          {"\u00e9x", 0xE9, 2},  {"\u2026", 0x2026, 3}, {"\xf0\x9f\x99\x82", 0x1F642, 4},
      {"\x80", '?', 1},       {"\xc3", '?', 1},      {"\xc3(", '?', 1},     {"\xe2\x80", '?', 1},
      {"\xf8\x80\x80\x80", '?', 1},
  };
  for (const auto& c : cases) {
    int len = 0;
    EXPECT_EQ(font::next_codepoint(c.bytes, len), c.cp) << c.bytes;
    EXPECT_EQ(len, c.len) << c.bytes;
  }
}

TEST(Font, AdvancesFollowTheNarrowGlyphSets) {
  const std::string_view four = " !'),.:;]`|";
  const std::string_view five = "\"([{}";
  for (int cp = font::FIRST_CODE; cp <= font::LAST_CODE; ++cp) {
    const char c = static_cast<char>(cp);
    const int want = four.find(c) != std::string_view::npos ? 4 : five.find(c) != std::string_view::npos ? 5 : 6;
    EXPECT_EQ(font::advance(cp), want) << c;
  }
  EXPECT_EQ(font::advance(0), 6);
  EXPECT_EQ(font::advance('\n'), 6);
  EXPECT_EQ(font::advance(0x2026), 6);
}

namespace {

constexpr std::string_view kDescending = "gjpqy";

Image load_atlas() {
  const auto png = embedded::find(font::ATLAS_PATH);
  if (!png) return Image{};
  return LoadImageFromMemory(".png", reinterpret_cast<const unsigned char*>(png->data()),
                             static_cast<int>(png->size()));
}

}  // namespace

// The embedded atlas as the build holds it: every glyph's ink inside its 5x7
// box (letters that descend also below it) and left of its advance, only
// transparent or opaque black pixels.
TEST(Font, AtlasKeepsEveryGlyphInsideItsCell) {
  Image img = load_atlas();
  ASSERT_NE(img.data, nullptr);
  ASSERT_EQ(img.width, font::ATLAS_SIZE);
  ASSERT_EQ(img.height, font::ATLAS_SIZE);
  ASSERT_EQ(img.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
  const auto* px = static_cast<const unsigned char*>(img.data);
  auto ink = [&](int x, int y) {
    const unsigned char* p = px + (y * img.width + x) * 4;
    EXPECT_TRUE((p[3] == 0) || (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255)) << x << "," << y;
    return p[3] != 0;
  };
  int inked_glyphs = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const int i = (y / font::CELL_H) * 16 + x / font::CELL_W;
      if (!ink(x, y)) continue;
      ASSERT_LT(i, font::GLYPH_COUNT) << "ink outside the mapped cells at " << x << "," << y;
      const int cx = x % font::CELL_W, cy = y % font::CELL_H;
      const int code = font::FIRST_CODE + i;
      EXPECT_LT(cx, font::advance(code) - 1) << "glyph " << static_cast<char>(code) << " touches its neighbour";
      EXPECT_GE(cy, 2) << static_cast<char>(code);
      const bool descends = kDescending.find(static_cast<char>(code)) != std::string_view::npos;
      EXPECT_LT(cy, descends ? font::CELL_H : 9) << static_cast<char>(code);
    }
  }
  for (int i = 1; i < font::GLYPH_COUNT; ++i) {
    const Rectangle r = font::cell(i);
    bool any = false;
    for (int y = 0; y < font::CELL_H; ++y)
      for (int x = 0; x < font::CELL_W; ++x) any = any || px[((static_cast<int>(r.y) + y) * img.width + static_cast<int>(r.x) + x) * 4 + 3];
    EXPECT_TRUE(any) << "glyph " << static_cast<char>(font::FIRST_CODE + i) << " is blank";
    inked_glyphs += any;
  }
  EXPECT_EQ(inked_glyphs, 94);  // every printable glyph but the space
  UnloadImage(img);
}

// The rows below the baseline (cell rows 9 to 11) carry the tails of g j p q y,
// so "string" never reads "strin9"; their advances and measures stay those of
// every other letter.
TEST(Font, DescendingLettersReachBelowTheBaseline) {
  Image img = load_atlas();
  ASSERT_NE(img.data, nullptr);
  const auto* px = static_cast<const unsigned char*>(img.data);
  for (char c : kDescending) {
    const Rectangle r = font::cell(c - font::FIRST_CODE);
    int below = 0, above = 0;
    for (int y = 0; y < font::CELL_H; ++y)
      for (int x = 0; x < font::CELL_W; ++x) {
        const bool ink = px[((static_cast<int>(r.y) + y) * img.width + static_cast<int>(r.x) + x) * 4 + 3] != 0;
        (y >= 9 ? below : above) += ink;
      }
    EXPECT_GT(below, 0) << c;
    EXPECT_GT(above, 0) << c;
    EXPECT_EQ(font::advance(c), 6) << c;
  }
  UnloadImage(img);
  const auto m = font::measure_text("gjpqy");
  EXPECT_EQ(m.w, 30);
  EXPECT_EQ(m.h, 12);
  const auto two = font::measure_text("typing\nquery");
  EXPECT_EQ(two.w, 36);
  EXPECT_EQ(two.h, 26);
}

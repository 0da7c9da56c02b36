/*
 * Checks how colours become indices into the 16-entry GIF table: exact matches, nearest matches,
 * ties, repeated entries, and a whole frame in read-back order. The map is built once from a table
 * and then asked for single colours or frames.
 */
#include "capture/gif_palette.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "gfx/palette.hpp"

namespace {

using gif_palette::Rgb;

TEST(GifPalette, EveryPaletteColourMapsToItsOwnIndex) {
  const gif_palette::ColourMap map(gif_palette::engine_table());
  for (int i = 0; i < gif_palette::COUNT; ++i) {
    const Color c = palette::color(i);
    EXPECT_EQ(map.index_of(Rgb{c.r, c.g, c.b}), i);
  }
}

TEST(GifPalette, OtherColoursTakeTheNearestAndTiesTheLowerIndex) {
  const gif_palette::ColourMap map(gif_palette::engine_table());
  struct Case {
    Rgb colour;
    int index;
    const char* why;
  } cases[] = {
      {{1, 1, 1}, 0, "next to black"},
      {{255, 0, 255}, 14, "the magenta of bad indices: pink is nearest"},
      {{62, 65, 81}, 1, "half way between dark blue (1) and dark gray (5)"},
      {{151, 100, 105}, 4, "half way between brown (4) and indigo (13)"},
      {{255, 141, 84}, 9, "half way between orange (9) and pink (14)"},
      {{255, 240, 232}, 7, "one off white"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map.index_of(c.colour), c.index) << c.why;
    // The direct search has to agree with the prepared map, ties included.
    EXPECT_EQ(gif_palette::nearest(gif_palette::engine_table(), c.colour), c.index) << c.why;
  }
}

TEST(GifPalette, DuplicateTableColoursKeepTheirFirstIndex) {
  gif_palette::Table t{};
  // Reds from 0 to 150 in steps of 10, so the expected index of an exact match is its red divided
  // by 10.
  for (int i = 0; i < gif_palette::COUNT; ++i) t[i] = Rgb{static_cast<std::uint8_t>(i * 10), 0, 0};
  // Entry 9 now equals entry 3, so 30 has two exact matches and the lower one wins.
  t[9] = t[3];
  const gif_palette::ColourMap map(t);
  EXPECT_EQ(map.index_of(Rgb{30, 0, 0}), 3);
  EXPECT_EQ(map.index_of(Rgb{100, 0, 0}), 10);
  // 255 lies beyond the last red, 150, which is still the nearest.
  EXPECT_EQ(map.index_of(Rgb{255, 0, 0}), 15);
}

TEST(GifPalette, FrameIsFlippedAndAlphaIgnored) {
  const gif_palette::ColourMap map(gif_palette::engine_table());
  // Read-back order: the bottom row first.
  const std::vector<std::uint8_t> rgba = {
      0,   0,   0,  255, /**/ 255, 0,   77,  0,    // bottom row: black, red at alpha 0
      255, 241, 232, 9,  /**/ 62,  65,  81,  255,  // top row: white, a tie
  };
  std::vector<std::uint8_t> out(4);
  map.map_frame(rgba.data(), 2, 2, out.data());
  // The top row comes out first: white 7 and the tie 1, then black 0 and red 8, whatever their
  // alpha.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{7, 1, 0, 8}));
}

}  // namespace

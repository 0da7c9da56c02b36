/*
 * Holds the sixteen colours twice, as named byte entries and as ready raylib colours built from
 * them at compile time, so the two cannot disagree.
 */
#include "gfx/palette.hpp"

namespace palette {

namespace {

constexpr std::array<Entry, COUNT> TABLE{{
    {"COLOR_BLACK", 0, 0, 0},
    {"COLOR_DARK_BLUE", 29, 43, 83},
    {"COLOR_DARK_PURPLE", 126, 37, 83},
    {"COLOR_DARK_GREEN", 0, 135, 81},
    {"COLOR_BROWN", 171, 82, 54},
    {"COLOR_DARK_GRAY", 95, 87, 79},
    {"COLOR_LIGHT_GRAY", 194, 195, 199},
    {"COLOR_WHITE", 255, 241, 232},
    {"COLOR_RED", 255, 0, 77},
    {"COLOR_ORANGE", 255, 163, 0},
    {"COLOR_YELLOW", 255, 236, 39},
    {"COLOR_GREEN", 0, 228, 54},
    {"COLOR_BLUE", 41, 173, 255},
    {"COLOR_INDIGO", 131, 118, 156},
    {"COLOR_PINK", 255, 119, 168},
    {"COLOR_PEACH", 255, 204, 170},
}};

// Packed once so a lookup is a single index.
constexpr std::array<Color, COUNT> COLORS = [] {
  std::array<Color, COUNT> out{};
  for (int i = 0; i < COUNT; ++i) out[i] = Color{TABLE[i].r, TABLE[i].g, TABLE[i].b, 255};
  return out;
}();

}  // namespace

const std::array<Entry, COUNT>& entries() { return TABLE; }

Color color(std::int32_t index) {
  // The cast turns a negative index into a huge one, so a single comparison rejects both sides: -1
  // becomes 4294967295 and gives MISSING, while 15 still reads the last entry.
  const auto u = static_cast<std::uint32_t>(index);
  return u < static_cast<std::uint32_t>(COUNT) ? COLORS[u] : MISSING;
}

}  // namespace palette

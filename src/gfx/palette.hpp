// The 16-colour palette and the rounding of game coordinates to pixels.
// Pure functions: no window is needed.
#pragma once

#include <raylib.h>

#include <array>
#include <cstdint>

namespace palette {

inline constexpr int COUNT = 16;

struct Entry {
  const char* name;  // the gfx table's constant, "COLOR_BLACK" ... "COLOR_PEACH"
  unsigned char r, g, b;
};

// Index order: entry i is palette colour i.
const std::array<Entry, COUNT>& entries();

// Opaque magenta, for every index outside 0..15.
inline constexpr Color MISSING{255, 0, 255, 255};

// A colour argument read as unsigned: 0..15 select the table, anything else
// (negative values included) is magenta.
Color color(std::int32_t index);

// Nearest integer, halves away from zero, saturating at the 32-bit limits; NaN is 0.
std::int32_t round_px(float v);

// round_px kept as a float, for positions handed to raylib as floats.
inline float round_pos(float v) { return static_cast<float>(round_px(v)); }

}  // namespace palette

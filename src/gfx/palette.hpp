// The 16-colour palette and the rounding of game coordinates to pixels.
// Pure functions: no window is needed.
#pragma once

#include <raylib.h>

#include <array>
#include <cstdint>
#include <limits>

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
// Inline and without a library call: it runs for every coordinate drawn.
inline std::int32_t round_px(float v) {
  if (!(v > -2147483648.0f && v < 2147483648.0f)) {  // 2^31 is exact; NaN fails both
    if (v != v) return 0;
    return v > 0 ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
  }
  // Truncate, then step away from zero when the dropped part is a half or
  // more. The part is exact, so a value just below a half never rounds up.
  std::int32_t t = static_cast<std::int32_t>(v);
  const float rest = v - static_cast<float>(t);
  if (rest >= 0.5f) ++t;
  else if (rest <= -0.5f) --t;
  return t;
}

// round_px kept as a float, for positions handed to raylib as floats.
inline float round_pos(float v) { return static_cast<float>(round_px(v)); }

}  // namespace palette

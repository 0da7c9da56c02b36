// How big the fixed-size render target and the window that opens for it are
// (gfx/placement.hpp places the target in the window).
#pragma once

#include <optional>

namespace render {

// No graphics driver offers textures this wide, and window sizes derived
// from a game no larger than this still fit an int.
inline constexpr float kMaxGameSide = 1 << 20;

// The game size in whole pixels (fractions truncated), or none when a side is
// not a finite number from 1 to kMaxGameSide.
struct PixelSize {
  int w = 0;
  int h = 0;
};
std::optional<PixelSize> game_pixels(float game_w, float game_h);

// 2 when the larger game dimension is 640 or less, else 1.
int initial_window_scale(int game_w, int game_h);

}  // namespace render

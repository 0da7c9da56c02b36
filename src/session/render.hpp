// How the fixed-size render target is placed in the resizable window.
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

// Where the game image lands in a window of W by H pixels.
struct Placement {
  float scale = 1;     // window pixels per game pixel, at least 1
  float dest_w = 0;    // size of the image in window pixels
  float dest_h = 0;
  float centre_x = 0;  // window centre, integer-divided
  float centre_y = 0;
};

Placement place(int window_w, int window_h, float game_w, float game_h, bool pixel_perfect);

}  // namespace render

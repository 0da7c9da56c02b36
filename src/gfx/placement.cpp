#include "gfx/placement.hpp"

#include <algorithm>
#include <cmath>

namespace placement {

Placement place(int window_w, int window_h, float game_w, float game_h, bool pixel_perfect) {
  Placement p;
  float scale = std::min(static_cast<float>(window_w) / game_w, static_cast<float>(window_h) / game_h);
  if (pixel_perfect) scale = std::floor(scale);
  // A window reported smaller than the game crops the image rather than shrinking it.
  p.scale = std::max(scale, 1.0f);
  p.dest_w = game_w * p.scale;
  p.dest_h = game_h * p.scale;
  p.centre_x = static_cast<float>(window_w / 2);
  p.centre_y = static_cast<float>(window_h / 2);
  return p;
}

}  // namespace placement

#include "session/render.hpp"

#include <algorithm>
#include <cmath>

namespace render {

std::optional<PixelSize> game_pixels(float game_w, float game_h) {
  // Written so that NaN fails too.
  const auto fits = [](float v) { return v >= 1.0f && v <= kMaxGameSide; };
  if (!fits(game_w) || !fits(game_h)) return std::nullopt;
  return PixelSize{static_cast<int>(game_w), static_cast<int>(game_h)};
}

int initial_window_scale(int game_w, int game_h) { return std::max(game_w, game_h) <= 640 ? 2 : 1; }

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

}  // namespace render

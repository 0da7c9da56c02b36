/*
 * Checks the game's size while it is still floating point, and picks the scale of the opening
 * window.
 */
#include "session/render.hpp"

#include <algorithm>

namespace render {

std::optional<PixelSize> game_pixels(float game_w, float game_h) {
  // Written so that NaN fails too.
  const auto fits = [](float v) { return v >= 1.0f && v <= kMaxGameSide; };
  if (!fits(game_w) || !fits(game_h)) return std::nullopt;
  // In range by now, so the casts are defined: 320.9 becomes 320.
  return PixelSize{static_cast<int>(game_w), static_cast<int>(game_h)};
}

int initial_window_scale(int game_w, int game_h) { return std::max(game_w, game_h) <= 640 ? 2 : 1; }

}  // namespace render

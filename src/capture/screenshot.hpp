// A PNG of the render target at twice the game size, nearest-neighbour, so
// pixel art stays sharp and colours exact. Window-space overlays and the
// post-process shader are not in it: only what was drawn into the target.
#pragma once

#include <raylib.h>

#include <filesystem>
#include <string_view>

#include "base/error.hpp"

namespace capture {

// Saves "<prefix>-<UTC time>.png" (or the next free name) in `dir`, creating
// it, and answers its path. Prints "screenshot saved: {}".
Result<std::filesystem::path> save_screenshot(const RenderTexture2D& target, const std::filesystem::path& dir,
                                              std::string_view prefix, float game_width, float game_height);

}  // namespace capture

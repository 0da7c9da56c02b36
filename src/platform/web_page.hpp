// What the web runtime tells the page it runs in, and asks of it: the game's
// size (the page fits the canvas to a whole multiple of it), captures offered
// as downloads, and the canvas's displayed scale for the cursor. Every
// function does nothing (or answers the identity) outside the browser.
#pragma once

#include <array>
#include <filesystem>

namespace web_page {

// The game has started with this render size; the page re-fits its canvas.
void announce_game(int game_width, int game_height);

// Offers a file the game wrote (a screenshot, a recording) as a download.
void offer_download(const std::filesystem::path& file);

// Canvas pixels per displayed (CSS) pixel, horizontally and vertically: the
// browser reports the cursor in displayed pixels.
std::array<float, 2> canvas_pixels_per_css_pixel();

// Whether this build runs in a browser.
constexpr bool in_browser() {
#if defined(__EMSCRIPTEN__)
  return true;
#else
  return false;
#endif
}

}  // namespace web_page

// The tile picker tab: the project's sprite sheet under a grid of 1-based tile
// numbers (gfx.spr's numbering), panned and zoomed; a click copies the number.
#pragma once

#include <raylib.h>

#include <optional>
#include <string>

#include "tools/tools_input.hpp"
#include "tools/tools_ui.hpp"

namespace tilepicker {

inline constexpr float kStartPanX = 62, kStartPanY = 180, kStartZoom = 3;
inline constexpr float kMinZoom = 0.5f, kMaxZoom = 20, kZoomStep = 0.5f;
inline constexpr float kPanSpeed = 400;  // window pixels per second
inline constexpr int kBackgrounds = 3;
// The sheet is drawn and clicked only inside this rectangle.
inline constexpr Rectangle kViewport{22, 140, 1236, 528};

struct State {
  float pan_x = kStartPanX;  // window position of the sheet's top-left corner
  float pan_y = kStartPanY;
  int background = 0;  // 0 gray, 1 black, 2 white (kBackgrounds of them)
  float zoom = kStartZoom;
  int sprite_size = 16;  // tile side in sheet pixels
  bool overlay = true;   // tile numbers and grid
};

struct Sheet {
  int width = 0;
  int height = 0;
};

// The 1-based number of the tile under window point (x, y), or none when the
// point is off the sheet's whole tiles (a partial strip at its right or bottom
// edge holds none) or outside the viewport.
std::optional<int> tile_at(const State& state, Sheet sheet, float x, float y);

// A panned and zoomed view: WASD held pan it, Q and E zoom between kMinZoom
// and kMaxZoom, 0 goes back to `start`. The map tab moves the same way.
struct View {
  float pan_x, pan_y, zoom;
};
void pan_and_zoom(const tools_input::Snapshot& in, float& pan_x, float& pan_y, float& zoom, View start);

// Panning (WASD held), zoom (Q, E), overlay (R), background (B), reset (0),
// and a left click copying the tile number; gives the toast text of a copy.
std::optional<std::string> handle_input(const tools_input::Snapshot& in, State& state, std::optional<Sheet> sheet,
                                        const tools_ui::Clipboard& clipboard);

// "{w}x{h}px  |  {c}x{r} tiles ({n} total)  |  zoom {z}x  overlay: on|off"
std::string summary(const State& state, Sheet sheet);

// The viewport colour of a background setting.
Color background_colour(int background);

// The tab's content. `sheet_path` is the project's sprites.png, none without a project.
void draw(const Font& font, const State& state, const Texture2D* texture, const std::optional<std::string>& sheet_path);

}  // namespace tilepicker

/*
 * Maps window points to numbered tiles of a sprite sheet and draws the sheet with a matching grid.
 * The pan offset and zoom in State link the two sides: tile_at inverts the placement that draw and
 * draw_overlay use, so a click copies the number seen under the mouse. handle_input changes that
 * view, and draw only reads it. Tile counts come from whole-number division of the sheet size by
 * the tile side, which leaves partial strips unnumbered.
 */
#include "tools/tilepicker.hpp"

#include <fmt/format.h>
#include <raygui.h>

#include <algorithm>
#include <cmath>

namespace tilepicker {

// At the start view with 16 pixel tiles a side is 48 window pixels. On a sheet 128 pixels wide,
// with 8 columns, the point (170, 240) is in column floor(108 / 48) = 2 and row floor(60 / 48) =
// 1, which gives 2 + 8 * 1 + 1 = 11.
std::optional<int> tile_at(const State& state, Sheet sheet, float x, float y) {
  // Keeps the divisions below from dividing by zero.
  if (state.sprite_size < 1) return std::nullopt;
  const int columns = sheet.width / state.sprite_size, rows = sheet.height / state.sprite_size;
  const float side = state.zoom * static_cast<float>(state.sprite_size);
  // Only whole tiles count: a partial strip at the right or bottom edge holds none.
  const bool on_tiles = x >= state.pan_x && x < state.pan_x + side * static_cast<float>(columns) &&
                        y >= state.pan_y && y < state.pan_y + side * static_cast<float>(rows);
  const bool in_view = x >= kViewport.x && x < kViewport.x + kViewport.width && y >= kViewport.y &&
                       y < kViewport.y + kViewport.height;
  if (!on_tiles || !in_view || columns <= 0 || rows <= 0) return std::nullopt;
  const int col = static_cast<int>(std::floor((x - state.pan_x) / side));
  const int row = static_cast<int>(std::floor((y - state.pan_y) / side));
  return col + columns * row + 1;
}

// The offsets move the content, not the eye: A adds to pan_x, so the sheet slides right and its
// left part comes into view. Zooming leaves the offsets alone, so the top-left corner stays where
// it is while the rest grows or shrinks around it.
void pan_and_zoom(const tools_input::Snapshot& in, float& pan_x, float& pan_y, float& zoom, View start) {
  const float step = kPanSpeed * in.dt;
  if (in.key_down(KEY_A)) pan_x += step;
  if (in.key_down(KEY_D)) pan_x -= step;
  if (in.key_down(KEY_W)) pan_y += step;
  if (in.key_down(KEY_S)) pan_y -= step;
  // The lower limit also keeps the zoom above zero, and tile_at divides by a side computed from
  // it.
  if (in.key_pressed(KEY_Q)) zoom = std::max(zoom - kZoomStep, kMinZoom);
  if (in.key_pressed(KEY_E)) zoom = std::min(zoom + kZoomStep, kMaxZoom);
  // Handled last, so a reset wins over panning or zooming in the same frame.
  if (in.key_pressed(KEY_ZERO)) {
    pan_x = start.pan_x;
    pan_y = start.pan_y;
    zoom = start.zoom;
  }
}

std::optional<std::string> handle_input(const tools_input::Snapshot& in, State& state, std::optional<Sheet> sheet,
                                        const tools_ui::Clipboard& clipboard) {
  // Runs before the click is looked up, so the tile is found in the updated view. These keys work
  // without a sheet too; only the click needs one.
  pan_and_zoom(in, state.pan_x, state.pan_y, state.zoom, {kStartPanX, kStartPanY, kStartZoom});
  if (in.key_pressed(KEY_R)) state.overlay = !state.overlay;
  if (in.key_pressed(KEY_B)) state.background = (state.background + 1) % kBackgrounds;
  if (!in.left_pressed || !sheet) return std::nullopt;
  const auto tile = tile_at(state, *sheet, in.mouse_x, in.mouse_y);
  if (!tile) return std::nullopt;
  return tools_ui::report_copy(clipboard, std::to_string(*tile), "copied sprite {} to clipboard",
                               "sprite {} (clipboard unavailable)");
}

std::string summary(const State& state, Sheet sheet) {
  // A tile side below 1 counts as 1, which avoids a division by zero.
  const int size = std::max(state.sprite_size, 1);
  const int columns = sheet.width / size, rows = sheet.height / size;
  return fmt::format("{}x{}px  |  {}x{} tiles ({} total)  |  zoom {:.1f}x  overlay: {}", sheet.width, sheet.height,
                     columns, rows, columns * rows, state.zoom, state.overlay ? "on" : "off");
}

Color background_colour(int background) {
  switch (background) {
    case 1: return {0, 0, 0, 255};
    case 2: return {255, 255, 255, 255};
    default: return {128, 128, 128, 255};
  }
}

namespace {

// The grid and the tile numbers, see-through over the sheet.
constexpr Color kOverlayInk{0, 180, 200, 220};
constexpr float kNumberInset = 2;  // from a tile's top-left corner
// At zoom 3 the lines are 1.5 pixels thick; at zoom 1 the 0.5 is raised to 1 so that they stay
// visible.
constexpr float kLineWidthPerZoom = 0.5f, kMinLineWidth = 1;

// The lines run to the sheet's real edges, past the last whole tile. A sheet 40 pixels wide with
// 16 pixel tiles has vertical lines at 0, 16 and 32, while the horizontal ones reach 40.
void draw_overlay(const Font& font, const State& state, Sheet sheet) {
  const int size = std::max(state.sprite_size, 1);
  const int columns = sheet.width / size, rows = sheet.height / size;
  if (columns <= 0 || rows <= 0) return;
  const float side = state.zoom * static_cast<float>(size);
  const float right = state.pan_x + state.zoom * static_cast<float>(sheet.width);
  const float bottom = state.pan_y + state.zoom * static_cast<float>(sheet.height);
  const float thick = std::max(state.zoom * kLineWidthPerZoom, kMinLineWidth);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      tools_ui::text(font, std::to_string(r * columns + c + 1), state.pan_x + side * c + kNumberInset,
                     state.pan_y + side * r + kNumberInset, kOverlayInk);
  // One line more than there are rows, to close the last one.
  for (int i = 0; i <= rows; ++i) {
    const float y = state.pan_y + side * i;
    DrawLineEx({state.pan_x, y}, {right, y}, thick, kOverlayInk);
  }
  for (int j = 0; j <= columns; ++j) {
    const float x = state.pan_x + side * j;
    DrawLineEx({x, state.pan_y}, {x, bottom}, thick, kOverlayInk);
  }
}

}  // namespace

void draw(const Font& font, const State& state, const Texture2D* texture, const std::optional<std::string>& sheet_path) {
  using namespace tools_ui;
  GuiPanel(kPanel, "TilePicker");
  if (texture) {
    text(font, summary(state, {texture->width, texture->height}), kHeadlineAt.x, kHeadlineAt.y, kDarkBlue);
  } else if (sheet_path) {
    text(font, "no sprites.png at " + *sheet_path, kHeadlineAt.x, kHeadlineAt.y, kDarkBlue);
  } else {
    text(font, "no project loaded (pass a path: `pomki tools path/to/project`)", kHeadlineAt.x, kHeadlineAt.y,
         kDarkBlue);
  }
  DrawRectangleRec(kViewport, background_colour(state.background));
  if (texture) {
    // Clips the sheet and overlay to the viewport, since a panned or enlarged sheet can reach
    // beyond it; EndScissorMode lifts the clipping before the help line is drawn.
    BeginScissorMode(static_cast<int>(kViewport.x), static_cast<int>(kViewport.y), static_cast<int>(kViewport.width),
                     static_cast<int>(kViewport.height));
    DrawTextureEx(*texture, {state.pan_x, state.pan_y}, 0, state.zoom, WHITE);
    if (state.overlay) draw_overlay(font, state, {texture->width, texture->height});
    EndScissorMode();
  }
  text(font, "WASD: pan   QE: zoom   R: overlay   B: bg   0: reset   click: copy 1-based index", kHelpAt.x, kHelpAt.y,
       kDarkGray);
}

}  // namespace tilepicker

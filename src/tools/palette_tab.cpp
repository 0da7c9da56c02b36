/*
 * Shows the engine's colours as a four-column grid of labelled swatches and copies a colour's name
 * when its cell is clicked. hit_area alone sets the layout; the swatches, the click test and the
 * hover outline all derive from it, so what is drawn and what answers the mouse stay aligned.
 * Nothing is kept between frames.
 */
#include "tools/palette_tab.hpp"

#include <fmt/format.h>
#include <raygui.h>

#include "gfx/palette.hpp"

namespace palette_tab {

namespace {

// Four columns of four cells from the grid's corner; a swatch sits inset in
// its cell with its label below.
constexpr int kColumns = 4;
constexpr Vector2 kGridAt{36, 130};
constexpr float kCellW = 302, kCellH = 132.5f;
constexpr float kSwatchInset = 8, kSwatchW = 286, kSwatchH = 86.5f;
constexpr float kLabelGap = 10;  // between a swatch and its label
constexpr float kHoverOutline = 3, kOutline = 1;

// The right and bottom edges are excluded, so a point on the border of two neighbouring cells
// belongs to just one.
bool inside(Rectangle r, float x, float y) { return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height; }

}  // namespace

// Index 6 is column 2, row 1, so its cell starts at (36 + 2 * 302, 130 + 132.5) = (640, 262.5).
Rectangle hit_area(int index) {
  const int col = index % kColumns, row = index / kColumns;
  return {kGridAt.x + kCellW * col, kGridAt.y + kCellH * row, kCellW, kCellH};
}

Rectangle swatch(int index) {
  const Rectangle cell = hit_area(index);
  return {cell.x + kSwatchInset, cell.y + kSwatchInset, kSwatchW, kSwatchH};
}

std::optional<int> cell_at(float x, float y) {
  for (int i = 0; i < palette::COUNT; ++i)
    if (inside(hit_area(i), x, y)) return i;
  return std::nullopt;
}

std::optional<std::string> handle_input(const tools_input::Snapshot& in, const tools_ui::Clipboard& clipboard) {
  if (!in.left_pressed) return std::nullopt;
  const auto cell = cell_at(in.mouse_x, in.mouse_y);
  if (!cell) return std::nullopt;
  const std::string name = std::string("gfx.") + palette::entries()[*cell].name;
  return tools_ui::report_copy(clipboard, name, "copied {} to clipboard", "{} (clipboard unavailable)");
}

void draw(const Font& font, Vector2 mouse) {
  using namespace tools_ui;
  GuiPanel(kPanel, "ColorPalette");
  text(font, "16 engine colors and their gfx.COLOR_* names. Click a swatch to copy.", kHeadlineAt.x, kHeadlineAt.y,
       kDarkBlue);
  for (int i = 0; i < palette::COUNT; ++i) {
    const Rectangle r = swatch(i);
    DrawRectangleRec(r, palette::color(i));
    // The whole cell is tested, label and margins included, to match what a click accepts.
    if (inside(hit_area(i), mouse.x, mouse.y)) DrawRectangleLinesEx(r, kHoverOutline, kPink);
    else DrawRectangleLinesEx(r, kOutline, kDarkBlue);
    text(font, fmt::format("{}  {}", i, palette::entries()[i].name), r.x, r.y + r.height + kLabelGap, kDarkBlue);
  }
  text(font, "click: copy gfx.COLOR_* to clipboard", kHelpAt.x, kHelpAt.y, kDarkGray);
}

}  // namespace palette_tab

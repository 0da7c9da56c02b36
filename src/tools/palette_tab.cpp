#include "tools/palette_tab.hpp"

#include <fmt/format.h>
#include <raygui.h>

#include "gfx/palette.hpp"

namespace palette_tab {

namespace {

constexpr float kCellW = 302, kCellH = 132.5f;

bool inside(Rectangle r, float x, float y) { return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height; }

}  // namespace

Rectangle hit_area(int index) {
  const int col = index % 4, row = index / 4;
  return {36 + kCellW * col, 130 + kCellH * row, kCellW, kCellH};
}

Rectangle swatch(int index) {
  const int col = index % 4, row = index / 4;
  return {44 + kCellW * col, 138 + kCellH * row, 286, 86.5f};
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
  text(font, "16 engine colors and their gfx.COLOR_* names. Click a swatch to copy.", 30, 100, kDarkBlue);
  for (int i = 0; i < palette::COUNT; ++i) {
    const Rectangle r = swatch(i);
    DrawRectangleRec(r, palette::color(i));
    if (inside(hit_area(i), mouse.x, mouse.y)) DrawRectangleLinesEx(r, 3, kPink);
    else DrawRectangleLinesEx(r, 1, kDarkBlue);
    const int col = i % 4, row = i / 4;
    text(font, fmt::format("{}  {}", i, palette::entries()[i].name), 44 + 302.0f * col, 234.5f + 132.5f * row,
         kDarkBlue);
  }
  text(font, "click: copy gfx.COLOR_* to clipboard", kHelpAt.x, kHelpAt.y, kDarkGray);
}

}  // namespace palette_tab

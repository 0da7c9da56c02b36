// The colour palette tab: the 16 engine colours with their gfx.COLOR_* names;
// a click on a swatch copies the name.
#pragma once

#include <raylib.h>

#include <optional>
#include <string>

#include "tools/tools_input.hpp"
#include "tools/tools_ui.hpp"

namespace palette_tab {

// Where palette colour i (0..15) answers clicks: four columns, four rows.
Rectangle hit_area(int index);
// The filled swatch inside it.
Rectangle swatch(int index);
// The palette index whose hit area holds the point, if any.
std::optional<int> cell_at(float x, float y);

// A left click on a cell copies "gfx.COLOR_..." and gives the toast text.
std::optional<std::string> handle_input(const tools_input::Snapshot& in, const tools_ui::Clipboard& clipboard);

// The tab's content; `mouse` decides which cell is outlined as hovered.
void draw(const Font& font, Vector2 mouse);

}  // namespace palette_tab

// Drawing the pause menu into the render target: the pieces every view is
// made of (texts in the built-in font at size 12, boxes, the bobbing marker)
// and PauseMenu::draw itself (pause_draw.cpp).
#pragma once

#include <raylib.h>

#include <string_view>

namespace pause_draw {

inline constexpr float TEXT_SIZE = 12;

// Palette colour 7, and plain black.
Color white();
Color black();

// The text's width at size 12, spacing 0.
int text_width(std::string_view text);
// Left edge of a text centred on a target w pixels wide.
int centred_x(int w, std::string_view text);

void text(const Font& font, std::string_view s, int x, int y, Color c);
void centred(const Font& font, std::string_view s, int w, int y, Color c);

// A w by h box at (x, y): filled, or a one-pixel outline inside those bounds.
void box(int x, int y, int w, int h, bool filled, Color c);

// Left position of the selection marker's centre at this time: it bobs
// between 22 and 25.
int marker_x(float time);
// The marker beside the row whose top is at `row_y`.
void marker(float time, int row_y);

}  // namespace pause_draw

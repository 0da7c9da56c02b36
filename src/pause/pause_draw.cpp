/*
 * Draws the pause menu from PauseMenu's state without changing it. The pause_draw helpers measure
 * and place text, boxes and the row marker, and the key configuration views use them too.
 * PauseMenu::draw lays a dark layer, the frame and the title first, then calls the drawing
 * function of the current view, which paints over them. Rows and marker are placed by the same
 * arithmetic, so the two have to change together.
 */
#include "pause/pause_draw.hpp"

#include <raylib.h>

#include <cmath>
#include <string>

#include "gfx/blend.hpp"
#include "gfx/font.hpp"
#include "gfx/palette.hpp"
#include "input/input.hpp"
#include "pause/key_config.hpp"
#include "pause/pause_menu.hpp"

namespace pause_draw {

Color white() { return palette::color(7); }
Color black() { return Color{0, 0, 0, 255}; }

// Size and zero spacing have to match the DrawTextEx call in text(), or centred text and the
// meters would drift from what is drawn.
int text_width(std::string_view text) { return static_cast<int>(font::measure(text, TEXT_SIZE, 0).w); }

int centred_x(int w, std::string_view text) { return static_cast<int>(std::round((w - text_width(text)) * 0.5)); }

void text(const Font& font, std::string_view s, int x, int y, Color c) {
  // A string_view need not end in a null character, which DrawTextEx relies on, so the text is
  // copied first.
  const std::string owned(s);
  DrawTextEx(font, owned.c_str(), Vector2{static_cast<float>(x), static_cast<float>(y)}, TEXT_SIZE, 0, c);
}

void centred(const Font& font, std::string_view s, int w, int y, Color c) { text(font, s, centred_x(w, s), y, c); }

void box(int x, int y, int w, int h, bool filled, Color c) {
  const Rectangle r{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
  if (filled) DrawRectangleRec(r, c);
  else DrawRectangleLinesEx(r, 1, c);
}

// Swings between 22 and 25, about once a second. With the marker's radius of 2 it stays left of
// the row labels at x 32.
int marker_x(float time) { return static_cast<int>(std::trunc(std::sin(time * 6) * 1.5 + 24)); }

void marker(float time, int row_y) { DrawCircle(marker_x(time), row_y + 6, 2, white()); }

}  // namespace pause_draw

namespace pause_menu {

namespace {

using namespace pause_draw;

const char* title(View v) {
  switch (v) {
    case View::Main: return "PAUSED";
    case View::Input: return "INPUT";
    case View::InputTest: return "INPUT TEST";
    case View::KeyConfig: return "KEY CONFIG (KEYBOARD)";
    case View::ButtonConfig: return "BUTTON CONFIG (GAMEPAD)";
    case View::ClearSave: return "CLEAR SAVE?";
  }
  return "";
}

// Five boxes, one per fifth, and the percentage, after the row's label.
void volume_meter(const Font& font, std::string_view label, float volume, int row_y) {
  // fmax and fmin also turn a NaN volume into 0, which std::clamp would let through to lround.
  const float v = std::fmin(std::fmax(volume, 0.0f), 1.0f);
  const int x0 = 32 + text_width(label) + 6;
  // Rounds to the nearest fifth, halves upwards: 0.8 fills 4 boxes, and 0.5 gives 2.5 and fills 3
  // beside "50%".
  const long filled = std::lround(v * 5);
  for (int k = 0; k < 5; ++k) box(x0 + 8 * k, row_y + 2, 6, 8, k < filled, white());
  // The five boxes take 38 pixels, 4 steps of 8 plus a width of 6, so the percentage starts 6
  // pixels after them.
  text(font, std::to_string(std::lround(v * 100)) + "%", x0 + 44, row_y, white());
}

void draw_main(const PauseMenu& m, const Font& font, const settings::Settings& settings) {
  const std::string fullscreen = std::string("Fullscreen: ") + (settings.fullscreen ? "On" : "Off");
  // The order here has to match the ROW_ constants and the meaning of `selected`. Screenshot comes
  // last because it is shown just when main_rows() exceeds MAIN_ROWS.
  const std::string rows[MAIN_ROWS + 1] = {"Continue", "Music:",      "SFX:",       fullscreen,
                                           "Input",    "Clear Save Data", "Reset Game", "Quit", "Screenshot"};
  // A ninth row fits inside the frame only with the rows a little closer.
  const int pitch = m.main_rows() > MAIN_ROWS ? 14 : 16;
  for (int i = 0; i < m.main_rows(); ++i) {
    const int y = 36 + pitch * i;
    text(font, rows[i], 32, y, white());
    if (i == ROW_MUSIC) volume_meter(font, rows[i], settings.music_volume, y);
    if (i == ROW_SFX) volume_meter(font, rows[i], settings.sfx_volume, y);
  }
  marker(m.time, 36 + pitch * m.selected);
}

void draw_input(const PauseMenu& m, const Font& font) {
  const char* rows[INPUT_ROWS] = {"Test", "Configure Keys", "Configure Buttons"};
  for (int i = 0; i < INPUT_ROWS; ++i) text(font, rows[i], 32, 36 + 18 * i, white());
  marker(m.time, 36 + 18 * m.input_choice);
}

void draw_input_test(const PauseMenu& m, const Font& font, const keymap::Keymap& keymap,
                     gamepad::GamepadFamily family, int w, int h) {
  // The controls are 90 pixels wide in all: the last button box starts at 50 + 28 and is 12 wide.
  // A target 240 wide gives cx 75.
  const int cx = static_cast<int>(std::round((w - 90) * 0.5));
  auto held = [&](int action) { return m.held[action - 1]; };
  box(cx + 12, 36, 10, 10, held(input::ACTION_UP), white());
  box(cx, 48, 10, 10, held(input::ACTION_LEFT), white());
  box(cx + 24, 48, 10, 10, held(input::ACTION_RIGHT), white());
  box(cx + 12, 60, 10, 10, held(input::ACTION_DOWN), white());
  const char* digits[3] = {"1", "2", "3"};
  for (int b = 0; b < 3; ++b) {
    const int x = cx + 50 + 14 * b;
    // Relies on the three button actions having consecutive numbers.
    const bool on = held(input::ACTION_BTN1 + b);
    box(x, 47, 12, 12, on, white());
    // The digit turns black on a held button, since white would vanish in the filled box.
    text(font, digits[b], static_cast<int>(std::round(x + (12 - text_width(digits[b])) * 0.5)), 47,
         on ? black() : white());
  }
  const auto rows = gamepad::binding_columns(keymap, family);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const int y = 76 + 12 * i;
    text(font, rows[i].action, 48, y, white());
    text(font, rows[i].keyboard, 92, y, white());
    text(font, rows[i].gamepad, 144, y, white());
  }
  centred(font, "ESC OR START TO BACK", w, h - 16, white());
}

void draw_clear_save(const PauseMenu& m, const Font& font, int w) {
  centred(font, "Wipe all save data for this game?", w, 36, white());
  text(font, "No, cancel", 32, 63, white());
  text(font, "Yes, clear save data", 32, 81, white());
  // 63 and 81 repeat the y of the two answers above, so the marker has to move with them.
  marker(m.time, m.clear_choice == 0 ? 63 : 81);
}

}  // namespace

void PauseMenu::draw(const Font& font, const settings::Settings& settings, const keymap::Keymap& keymap,
                     gamepad::GamepadFamily family, int w, int h) const {
  blend::Over over;
  DrawRectangle(0, 0, w, h, Fade(black(), 0.8f));
  box(4, 4, w - 8, h - 8, false, white());
  centred(font, title(view), w, 16, white());
  switch (view) {
    case View::Main: draw_main(*this, font, settings); break;
    case View::Input: draw_input(*this, font); break;
    case View::InputTest: draw_input_test(*this, font, keymap, family, w, h); break;
    // Without a capture an empty keymap stands in, and each row shows "--" rather than the keymap
    // in force.
    case View::KeyConfig: key_config::draw(font, capture.value_or(keymap::Keymap{}), capture_index, w, h); break;
    case View::ButtonConfig:
      key_config::draw_buttons(font, capture.value_or(keymap::Keymap{}), capture_index, family, w, h);
      break;
    case View::ClearSave: draw_clear_save(*this, font, w); break;
  }
}

}  // namespace pause_menu

/*
 * Picks the key or button a frame offers, stores it in the capture's next slot and draws the
 * capture's progress. candidate and button_candidate choose a code, bind stores it and moves the
 * index on, and undo steps back. The index runs from 0 to 7, where 7 means complete, so the
 * drawing code has to accept 7 as well.
 */
#include "pause/key_config.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "input/input.hpp"
#include "input/keymap_json.hpp"
#include "pause/pause_draw.hpp"

namespace key_config {

namespace {

// Keys that never bind: they cancel, undo, reset or belong to the engine.
bool skipped(int code) {
  // Keeps these keys out of a capture even if key_label gains a name for one of them.
  return code == KEY_ESCAPE || code == KEY_ENTER || code == KEY_BACKSPACE || code == KEY_DELETE ||
         (code >= KEY_F1 && code <= KEY_F12) || (code >= KEY_LEFT_SHIFT && code <= KEY_RIGHT_SUPER);
}

// Header, seven rows "ACTION: name" (or "--") and the footer's three parts,
// the row `index` highlighted.
void draw_capture(const Font& font, const std::string& header, const std::array<std::string, 7>& names, int index,
                  const std::array<const char*, 3>& footer, int w, int h) {
  using namespace pause_draw;
  const Color ink = white();
  centred(font, header, w, 36, ink);

  std::string rows[input::ACTION_COUNT];
  int widest = 0;
  for (int i = 0; i < input::ACTION_COUNT; ++i) {
    rows[i] = std::string(input::action_name(i + 1)) + ": " + (names[i].empty() ? "--" : names[i]);
    widest = std::max(widest, text_width(rows[i]));
  }
  const int left = static_cast<int>(std::round((w - widest) * 0.5));
  for (int i = 0; i < input::ACTION_COUNT; ++i) {
    // Rows run from y 57 to 141. The highlight is as tall as the 14 pixel pitch, and an index of 7
    // highlights no row.
    const int y = 57 + 14 * i;
    if (i == index) DrawRectangle(left - 4, y - 1, widest + 8, 14, Fade(ink, 0.25f));
    text(font, rows[i], left, y, ink);
  }

  const std::string one_line = std::string(footer[0]) + "  -  " + footer[1] + "  -  " + footer[2];
  // One line needs 8 free pixels on each side; a narrower target stacks the three parts 14 pixels
  // apart.
  if (w >= text_width(one_line) + 16) {
    centred(font, one_line, w, h - 20, ink);
  } else {
    centred(font, footer[0], w, h - 44, ink);
    centred(font, footer[1], w, h - 30, ink);
    centred(font, footer[2], w, h - 16, ink);
  }
}

// After the last binding the index is 7; the clamp then names action 7 again instead of asking for
// an eighth.
const char* action_for(int index) { return input::action_name(std::clamp(index, 0, input::ACTION_COUNT - 1) + 1); }

bool bindable_button(int b) { return keymap::button_name(b).has_value(); }

}  // namespace

bool is_known_key(int code) {
  return code == 39 || (code >= 44 && code <= 57) || code == 59 || code == 61 || (code >= 65 && code <= 93) ||
         code == 96 || code == 32 || (code >= 256 && code <= 269) || (code >= 280 && code <= 284) ||
         (code >= 290 && code <= 301) || (code >= 320 && code <= 336) || (code >= 340 && code <= 348) ||
         code == 4 || code == 5 || code == 24 || code == 25;
}

std::optional<int> candidate(const std::vector<int>& pressed_keys) {
  for (int code : pressed_keys) {
    if (!is_known_key(code)) return std::nullopt;
    // A key without a label would be dropped by serialize, so it is not offered. Enter followed by
    // A gives A, but an unknown code followed by A gives nothing.
    if (skipped(code) || !keymap::key_label(code)) continue;
    return code;
  }
  return std::nullopt;
}

std::optional<int> button_candidate(const input_device::DeviceState& dev) {
  for (const auto& pad : dev.pads) {
    if (!pad.available) continue;
    // Pad order outranks button order: button 8 on the first pad wins over button 1 on the second.
    for (int b = 0; b < input_device::BUTTON_COUNT; ++b)
      if (input_device::button_pressed(pad, b) && bindable_button(b)) return b;
  }
  return std::nullopt;
}

// Capture is passed by value but holds references, so the caller's slots and index change. With 65
// in slot 0 and index 1, another 65 is refused and the index stays, while 66 fills slot 1 and
// moves the index to 2.
bool bind(Capture c, int code) {
  if (c.index < 0 || c.index >= input::ACTION_COUNT) return false;
  for (int i = 0; i < input::ACTION_COUNT; ++i)
    if (i != c.index && c.slots[i] == code) return false;
  c.slots[c.index] = code;
  ++c.index;
  return true;
}

void undo(Capture c) {
  if (c.index <= 0) return;
  // The index points at the slot to fill next, so it has to drop before the reset: from 7 it goes
  // to 6 and clears the last binding.
  --c.index;
  c.slots[c.index].reset();
}

bool complete(int index) { return index >= input::ACTION_COUNT; }

void draw(const Font& font, const keymap::Keymap& capture, int index, int w, int h) {
  std::array<std::string, 7> names;
  for (int i = 0; i < input::ACTION_COUNT; ++i)
    if (const auto& slot = capture.overrides[i])
      if (auto label = keymap::key_label(*slot)) names[i] = std::string(*label);
  draw_capture(font, std::string("Press key for: ") + action_for(index), names, index,
               {"ESC CANCEL", "BKSP UNDO", "DEL RESET"}, w, h);
}

void draw_buttons(const Font& font, const keymap::Keymap& capture, int index, gamepad::GamepadFamily family, int w,
                  int h) {
  std::array<std::string, 7> names;
  for (int i = 0; i < input::ACTION_COUNT; ++i)
    if (const auto& slot = capture.buttons[i])
      if (bindable_button(*slot)) names[i] = gamepad::button_label(*slot, family);
  draw_capture(font, std::string("Press button for: ") + action_for(index), names, index,
               {"START CANCEL", "SELECT UNDO", "DEL RESET"}, w, h);
}

}  // namespace key_config

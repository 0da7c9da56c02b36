#include "pause/key_config.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "input/input.hpp"
#include "input/keymap_json.hpp"
#include "pause/pause_draw.hpp"

namespace key_config {

namespace {

// Keys that never bind: they cancel, undo, reset or belong to the engine.
bool skipped(int code) {
  return code == KEY_ESCAPE || code == KEY_ENTER || code == KEY_BACKSPACE || code == KEY_DELETE ||
         (code >= KEY_F1 && code <= KEY_F12) || (code >= KEY_LEFT_SHIFT && code <= KEY_RIGHT_SUPER);
}

std::string row_text(const keymap::Keymap& capture, int action_index) {
  std::string key = "--";
  if (const auto& slot = capture.overrides[action_index])
    if (auto label = keymap::key_label(*slot)) key = std::string(*label);
  return std::string(input::action_name(action_index + 1)) + ": " + key;
}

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
    if (skipped(code) || !keymap::key_label(code)) continue;
    return code;
  }
  return std::nullopt;
}

bool bind(Capture c, int key) {
  if (c.index < 0 || c.index >= input::ACTION_COUNT) return false;
  for (int i = 0; i < input::ACTION_COUNT; ++i)
    if (i != c.index && c.keys.overrides[i] == key) return false;
  c.keys.overrides[c.index] = key;
  ++c.index;
  return true;
}

void undo(Capture c) {
  if (c.index <= 0) return;
  --c.index;
  c.keys.overrides[c.index].reset();
}

bool complete(int index) { return index >= input::ACTION_COUNT; }

void draw(const Font& font, const keymap::Keymap& capture, int index, int w, int h) {
  using namespace pause_draw;
  const Color ink = white();
  const char* name = input::action_name(std::clamp(index, 0, input::ACTION_COUNT - 1) + 1);
  centred(font, std::string("Press key for: ") + name, w, 36, ink);

  std::string rows[input::ACTION_COUNT];
  int widest = 0;
  for (int i = 0; i < input::ACTION_COUNT; ++i) {
    rows[i] = row_text(capture, i);
    widest = std::max(widest, text_width(rows[i]));
  }
  const int left = static_cast<int>(std::round((w - widest) * 0.5));
  for (int i = 0; i < input::ACTION_COUNT; ++i) {
    const int y = 57 + 14 * i;
    if (i == index) DrawRectangle(left - 4, y - 1, widest + 8, 14, Fade(ink, 0.25f));
    text(font, rows[i], left, y, ink);
  }

  const char* one_line = "ESC CANCEL  -  BKSP UNDO  -  DEL RESET";
  if (w >= text_width(one_line) + 16) {
    centred(font, one_line, w, h - 20, ink);
  } else {
    centred(font, "ESC CANCEL", w, h - 44, ink);
    centred(font, "BKSP UNDO", w, h - 30, ink);
    centred(font, "DEL RESET", w, h - 16, ink);
  }
}

}  // namespace key_config

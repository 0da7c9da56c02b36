// The short labels players read for keyboard keys: button prompts from
// input.mapping_for and the pause menu's input test. One table, so a key
// that becomes bindable or queryable gets its label in one place.
#pragma once

#include <array>

namespace input {

struct KeyLabel {
  int code;           // raylib key code
  const char* label;  // as a prompt shows it: "Z", "Left", "Space", ","
};

// Every key the keymap file can store, plus the engine's other raw keys.
extern const std::array<KeyLabel, 80> KEY_LABELS;

// The label of a key code; "?" for a key the table does not know.
const char* short_key_label(int code);

}  // namespace input

// Gamepad families from raylib's pad names, binding labels per family, the
// pause menu's binding table, and the console report of pads coming and going.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/input_device.hpp"
#include "input/key_labels.hpp"
#include "input/keymap.hpp"

namespace gamepad {

struct GamepadFamily {
  enum Value { Xbox, PlayStation, Nintendo };
  Value value = Xbox;

  constexpr GamepadFamily() = default;
  constexpr GamepadFamily(Value v) : value(v) {}

  // Classifies a pad by the name raylib reports; Xbox when nothing matches.
  static GamepadFamily detect(std::string_view name);
  // "Xbox", "PlayStation" or "Nintendo".
  const char* name() const;

  constexpr bool operator==(const GamepadFamily&) const = default;
};

// Label of a raylib gamepad button for the family ("A", "Cross", "L", ... "?").
const char* button_label(int button, GamepadFamily family);
// Label of a left-stick axis and direction ("Left", "Right", "Up", "Down", "?").
const char* axis_label(int axis, int direction);

// Label of the action's primary binding for the current source and family;
// none outside 1-7 or when the action has no key (or button or stick) left.
std::optional<std::string> mapping_for(int action, const keymap::Keymap& keymap, bool gamepad_source,
                                       GamepadFamily family);

// One row of the pause menu's binding table.
struct BindingRow {
  std::string action;    // "LEFT" ... "BTN3"
  std::string keyboard;  // "Left, A"; empty when the action has no key
  std::string gamepad;   // "Left, Left"
};

std::array<BindingRow, 7> binding_columns(const keymap::Keymap& keymap, GamepadFamily family);

// Remembers the name of each pad slot and reports connections, disconnections
// and a different pad in the same slot.
struct GamepadProbe {
  std::array<std::optional<std::string>, input_device::PAD_COUNT> last_seen;

  // Compares with the given slots, remembers them and returns the messages, in slot order.
  std::vector<std::string> update(const std::array<input_device::PadState, input_device::PAD_COUNT>& pads);
  // Reads the pads from raylib and prints each message with msg::info. Once per frame.
  void poll();
};

}  // namespace gamepad

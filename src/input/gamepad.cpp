/*
 * Turns pad names and the current keymap into text: labels for buttons and stick directions, one
 * primary binding per action, the rows of a binding table, and messages about pads that come, go
 * or change. The family detected from a pad's name picks the column in the label tables. Buttons
 * come from effective_buttons, the same list the action tests use, so a label names a button that
 * really triggers its action. GamepadProbe alone keeps state between calls; the other functions
 * work from their arguments.
 */
#include "input/gamepad.hpp"

#include <fmt/format.h>

#include "input/input.hpp"
#include "base/msg.hpp"
#include "base/utf8.hpp"

namespace gamepad {

using namespace input;

namespace {

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

void append(std::string& out, std::string_view label) {
  if (!out.empty()) out += ", ";
  out += label;
}

}  // namespace

GamepadFamily GamepadFamily::detect(std::string_view name) {
  // The name is lower-cased first, so every part tested below must be in lower case. "ps" counts
  // only at the start, because inside a longer word, as in "caps", it says nothing about the pad.
  const std::string n = utf8::ascii_lower(name);
  // PlayStation is tested first: a name with both "sony" and "switch" is PlayStation.
  if (contains(n, "playstation") || contains(n, "dualshock") || contains(n, "dualsense") || contains(n, "sony") ||
      n.starts_with("ps"))
    return PlayStation;
  if (contains(n, "switch") || contains(n, "nintendo") || contains(n, "joy-con") || contains(n, "pro controller"))
    return Nintendo;
  return Xbox;
}

const char* GamepadFamily::name() const {
  switch (value) {
    case PlayStation: return "PlayStation";
    case Nintendo: return "Nintendo";
    case Xbox: break;
  }
  return "Xbox";
}

const char* button_label(int button, GamepadFamily family) {
  // Columns: Xbox, PlayStation, Nintendo.
  static constexpr const char* FACE[4][3] = {
      {"Y", "Triangle", "X"},  // 5 north
      {"B", "Circle", "A"},    // 6 east
      {"A", "Cross", "B"},     // 7 south
      {"X", "Square", "Y"},    // 8 west
  };
  static constexpr const char* SHOULDER[2][3] = {{"LB", "L1", "L"}, {"RB", "R1", "R"}};
  // The enum's order is the column order of both tables: Xbox 0, PlayStation 1, Nintendo 2. Button
  // 7 on a PlayStation pad reads FACE[2][1], "Cross". A family added or moved in the enum needs
  // the same change in each row.
  const int f = static_cast<int>(family.value);
  switch (button) {
    case 1: return "Up";
    case 2: return "Right";
    case 3: return "Down";
    case 4: return "Left";
    case 5: case 6: case 7: case 8: return FACE[button - 5][f];
    case 9: return SHOULDER[0][f];
    case 11: return SHOULDER[1][f];
    default: return "?";
  }
}

const char* axis_label(int axis, int direction) {
  if (axis == 0 && direction == -1) return "Left";
  if (axis == 0 && direction == 1) return "Right";
  if (axis == 1 && direction == -1) return "Up";
  if (axis == 1 && direction == 1) return "Down";
  return "?";
}

std::optional<std::string> mapping_for(int action, const keymap::Keymap& keymap, bool gamepad_source,
                                       GamepadFamily family) {
  if (!is_action(action)) return std::nullopt;
  if (gamepad_source) {
    const keymap::CodeList buttons = effective_buttons(keymap, action, family);
    // The first button in the list is the primary one; the others show up only in binding_columns.
    if (!buttons.empty()) return std::string(button_label(*buttons.begin(), family));
    // Every default button went to other actions: a direction still has its stick.
    if (const auto& stick = BINDINGS[action - 1].stick) return std::string(axis_label(stick->axis, stick->direction));
    return std::nullopt;
  }
  const keymap::CodeList keys = keymap.effective_keys(action);
  if (keys.empty()) return std::nullopt;
  return std::string(short_key_label(*keys.begin()));
}

std::array<BindingRow, 7> binding_columns(const keymap::Keymap& keymap, GamepadFamily family) {
  // The loop runs to ACTION_COUNT and writes rows[a - 1], so the array's 7 has to grow along with
  // that constant.
  std::array<BindingRow, 7> rows;
  for (int a = 1; a <= ACTION_COUNT; ++a) {
    BindingRow& row = rows[a - 1];
    row.action = action_name(a);
    for (int key : keymap.effective_keys(a)) append(row.keyboard, short_key_label(key));
    for (int b : effective_buttons(keymap, a, family)) append(row.gamepad, button_label(b, family));
    if (const auto& stick = BINDINGS[a - 1].stick) append(row.gamepad, axis_label(stick->axis, stick->direction));
  }
  return rows;
}

std::vector<std::string> GamepadProbe::update(
    const std::array<input_device::PadState, input_device::PAD_COUNT>& pads) {
  std::vector<std::string> messages;
  for (int i = 0; i < input_device::PAD_COUNT; ++i) {
    // A pad that is available but has no name leaves this empty, so it is treated like an absent
    // one.
    std::optional<std::string> current;
    if (pads[i].available) current = pads[i].name;
    const auto& previous = last_seen[i];
    if (!previous && current) {
      messages.push_back(fmt::format("gamepad {} connected: '{}' (family: {})", i, *current,
                                     GamepadFamily::detect(*current).name()));
    } else if (previous && !current) {
      messages.push_back(fmt::format("gamepad {} disconnected: '{}'", i, *previous));
    } else if (previous && current && *previous != *current) {
      messages.push_back(fmt::format("gamepad {} changed: '{}' (family: {})", i, *current,
                                     GamepadFamily::detect(*current).name()));
    }
    // This comes last because previous refers to the same element: storing earlier would make the
    // comparisons and the disconnect message see the new name.
    last_seen[i] = std::move(current);
  }
  return messages;
}

void GamepadProbe::poll() {
  for (const auto& m : update(input_device::read_pad_names())) msg::info("{}", m);
}

}  // namespace gamepad

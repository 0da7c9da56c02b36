// The player's remapping: at most one key and one gamepad button of their own per action.
#pragma once

#include <array>
#include <optional>

namespace keymap {

// A few keyboard keys (the effective keys of one action), in binding order.
// At most two key or button codes: an action's keys, or its default pad buttons.
struct CodeList {
  std::array<int, 2> codes{};
  int count = 0;

  const int* begin() const { return codes.data(); }
  const int* end() const { return codes.data() + count; }
  bool empty() const { return count == 0; }
};

struct Keymap {
  // One optional raylib key code per action, in action order (LEFT first).
  std::array<std::optional<int>, 7> overrides;
  // One optional raylib gamepad button per action, in action order; it
  // replaces the action's default buttons on every pad.
  std::array<std::optional<int>, 7> buttons;

  // Whether any action was given this key.
  bool is_used_as_override(int key) const;
  // Whether any action was given this gamepad button.
  bool is_used_as_button(int button) const;

  // The keys that fire `action` (1 to 7): its override alone, or else those
  // of its default keys that no action took as its override. Empty for any
  // other number.
  CodeList effective_keys(int action) const;

  bool operator==(const Keymap&) const = default;
};

}  // namespace keymap

// The key- and button-configuration views of the pause menu: the player
// presses one key (or one gamepad button) per action, LEFT to BTN3, into a
// working copy of the keymap.
#pragma once

#include <raylib.h>

#include <array>
#include <optional>
#include <vector>

#include "input/gamepad.hpp"
#include "input/input_device.hpp"
#include "input/keymap.hpp"

namespace key_config {

// Whether raylib knows the code as a keyboard key.
bool is_known_key(int code);

// The key this frame offers for binding, from raylib's pressed-key queue in
// order: Escape, Enter, Backspace, Delete, F1-F12, the modifiers and keys
// without a name are passed over; a code raylib does not know ends the
// search with nothing.
std::optional<int> candidate(const std::vector<int>& pressed_keys);

// The button this frame offers for binding: the first button, in button
// order, that went down on pads 0 to 3 in turn and can be bound (one with a
// label in every family: the d-pad, the four faces, the shoulders). Start,
// Select, the triggers and the stick buttons are passed over.
std::optional<int> button_candidate(const input_device::DeviceState& dev);

// Where a capture stands: the working keymap's keys or buttons, one slot per
// action, and the slot to fill next.
struct Capture {
  std::array<std::optional<int>, 7>& slots;
  int& index;
};

// Binds `code` to slot `index` unless another slot already holds it, and
// moves on. Answers whether the code was taken.
bool bind(Capture c, int code);

// Steps back one action and clears its slot; nothing on the first action.
void undo(Capture c);

// True once every action has its key.
bool complete(int index);

// The key view's header, rows and footer for a w by h target.
void draw(const Font& font, const keymap::Keymap& capture, int index, int w, int h);
// The button view's, its buttons named for the family of the pad in use.
void draw_buttons(const Font& font, const keymap::Keymap& capture, int index, gamepad::GamepadFamily family, int w,
                  int h);

}  // namespace key_config

// The key-configuration view of the pause menu: the player presses one key
// per action, LEFT to BTN3, into a working copy of the keymap.
#pragma once

#include <raylib.h>

#include <optional>
#include <vector>

#include "input/keymap.hpp"

namespace key_config {

// Whether raylib knows the code as a keyboard key.
bool is_known_key(int code);

// The key this frame offers for binding, from raylib's pressed-key queue in
// order: Escape, Enter, Backspace, Delete, F1-F12, the modifiers and keys
// without a name are passed over; a code raylib does not know ends the
// search with nothing.
std::optional<int> candidate(const std::vector<int>& pressed_keys);

// Where a capture stands: the working keymap and the slot to fill next.
struct Capture {
  keymap::Keymap& keys;
  int& index;
};

// Binds `key` to slot `index` unless another slot already holds it, and
// moves on. Answers whether the key was taken.
bool bind(Capture c, int key);

// Steps back one action and clears its slot; nothing on the first action.
void undo(Capture c);

// True once every action has its key.
bool complete(int index);

// The view's header, rows and footer for a w by h target.
void draw(const Font& font, const keymap::Keymap& capture, int index, int w, int h);

}  // namespace key_config

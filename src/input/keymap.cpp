/*
 * Works out an action's keys from its override slot and the default bindings, scanning the
 * override slots again for each default key.
 */
#include "input/keymap.hpp"

#include "input/input.hpp"

namespace keymap {

bool Keymap::is_used_as_button(int button) const {
  for (const auto& b : buttons)
    if (b == button) return true;
  return false;
}

bool Keymap::is_used_as_override(int key) const {
  for (const auto& o : overrides)
    if (o && *o == key) return true;
  return false;
}

CodeList Keymap::effective_keys(int action) const {
  CodeList list;
  if (!input::is_action(action)) return list;
  // Actions count from 1 and slots from 0, so action 7 reads overrides[6]; the check above has to
  // come first.
  if (const auto& o = overrides[action - 1]) {
    list.codes[list.count++] = *o;
    return list;
  }
  // A default key the player bound elsewhere belongs to that action only.
  for (int key : input::BINDINGS[action - 1].keys)
    if (!is_used_as_override(key)) list.codes[list.count++] = key;
  return list;
}

}  // namespace keymap

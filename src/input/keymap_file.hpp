// "keymap.json" in the game's data directory, next to "save.json".
#pragma once

#include "base/error.hpp"
#include "input/keymap.hpp"
#include "project/game_id.hpp"

namespace keymap {

inline constexpr const char* kKeymapFile = "keymap.json";

// The stored keymap; never fails. A missing file gives no overrides silently;
// a file that cannot be read or parsed prints a warning and gives no
// overrides, and is left as it is.
Keymap load(const game_id::GameId& id);

// Writes the keymap through "keymap.json.tmp" and a rename, creating the data
// directory when it is missing. The first failure is returned.
Status write(const game_id::GameId& id, const Keymap& keymap);

}  // namespace keymap

// The player's own choices for one game, kept in its data directory next to
// "save.json": "keymap.json" (the keyboard overrides) and "settings.json"
// (volumes and fullscreen). Both are read once when a game starts and written
// whenever the player changes them.
#pragma once

#include "base/error.hpp"
#include "input/keymap.hpp"
#include "input/settings.hpp"
#include "project/game_id.hpp"

// Loading never fails: a missing file gives the defaults silently; a file
// that cannot be read or parsed prints a warning, "<what>: read error: ...;
// using defaults" or "<what>: parse error: ...", gives the defaults and is
// left as it is. Writing goes through "<file>.tmp" and a rename, creating the
// data directory when it is missing; the first failure is returned.

namespace keymap {

inline constexpr const char* kKeymapFile = "keymap.json";

Keymap load(const game_id::GameId& id);
Status write(const game_id::GameId& id, const Keymap& keymap);

}  // namespace keymap

namespace settings {

inline constexpr const char* kSettingsFile = "settings.json";

Settings load(const game_id::GameId& id);
Status write(const game_id::GameId& id, const Settings& s);

}  // namespace settings

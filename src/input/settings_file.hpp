// "settings.json" in the game's data directory, next to "save.json".
#pragma once

#include "base/error.hpp"
#include "input/settings.hpp"
#include "project/game_id.hpp"

namespace settings {

inline constexpr const char* kSettingsFile = "settings.json";

// The stored settings; never fails. A missing file gives the defaults
// silently; a file that cannot be read or parsed prints why and gives the
// defaults, and is left as it is.
Settings load(const game_id::GameId& id);

// Writes the settings through "settings.json.tmp" and a rename, creating the
// data directory when it is missing. The first failure is returned.
Status write(const game_id::GameId& id, const Settings& s);

}  // namespace settings

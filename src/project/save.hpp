// The per-game data directory and the "save.json" file in it. No Lua here: the
// conversion of Lua values lives in save_json.hpp, the script functions in save_lua.cpp.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "project/game_id.hpp"

namespace save {

inline constexpr std::string_view kSaveFile = "save.json";

// The game's own data directory, a direct child of the per-user data root; also
// where "settings.json" and "keymap.json" live. Fails with "could not resolve data
// dir for this OS" when the platform's per-user directories cannot be determined.
Result<std::filesystem::path> save_dir(const game_id::GameId& id);

// The text of the file `name` in that directory; none when there is no such file.
Result<std::optional<std::string>> read_game_file(const game_id::GameId& id, std::string_view name);
// Creates the directory and replaces the file `name` in it through "<name>.tmp"
// (files::replace_file): a failure at any step leaves the previous file as it was.
Status write_game_file(const game_id::GameId& id, std::string_view name, std::string_view bytes);

// The text of "save.json"; none when there is no such file.
Result<std::optional<std::string>> read_save(const game_id::GameId& id);
// Replaces "save.json" as write_game_file does.
Status write_save(const game_id::GameId& id, std::string_view bytes);
// Deletes "save.json" only; success when it did not exist.
Status clear_save(const game_id::GameId& id);

}  // namespace save

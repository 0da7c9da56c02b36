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
inline constexpr std::string_view kSaveTmpFile = "save.json.tmp";

// The game's own data directory, a direct child of the per-user data root; also
// where "settings.json" and "keymap.json" live. Fails with "could not resolve data
// dir for this OS" when the platform's per-user directories cannot be determined.
Result<std::filesystem::path> save_dir(const game_id::GameId& id);

// The text of "save.json"; none when there is no such file.
Result<std::optional<std::string>> read_save(const game_id::GameId& id);
// Creates the directory, writes "save.json.tmp" and renames it over "save.json";
// a failure at any step leaves the previous "save.json" as it was.
Status write_save(const game_id::GameId& id, std::string_view bytes);
// Deletes "save.json" only; success when it did not exist.
Status clear_save(const game_id::GameId& id);

// Writes `bytes` to `dir`/`tmp_name` and renames it to `dir`/`name`, never following
// a link left at the temporary name. `dir` must exist. For all per-game files.
Status replace_file(const std::filesystem::path& dir, std::string_view name,
                    std::string_view tmp_name, std::string_view bytes);

}  // namespace save

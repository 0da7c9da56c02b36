/*
 * Gives the keymap and the settings one shared load path and one shared write path. Loading reads
 * the text, parses it and answers a failure at either step with a default-made T, so its callers
 * have no error to handle. Writing returns the first error instead.
 */
#include "input/player_files.hpp"

#include <string_view>

#include "base/msg.hpp"
#include "input/keymap_json.hpp"
#include "project/save.hpp"

namespace {

// One player file read whole and parsed; `what` names it in the warnings.
template <class T>
T load_file(const game_id::GameId& id, const char* file, std::string_view what,
            Result<T> (*parse)(std::string_view)) {
  auto text = save::read_game_file(id, file);
  if (!text) {
    msg::warn("{}: read error: {}; using defaults", what, text.error().display());
    return {};
  }
  if (!*text) return {};
  auto parsed = parse(**text);
  if (!parsed) {
    msg::warn("{}: parse error: {}; using defaults", what, parsed.error().display());
    return {};
  }
  return *parsed;
}

// Takes the result of serialize as it is, so a failed serialize returns here before the stored
// file is touched.
Status write_file(const game_id::GameId& id, const char* file, const Result<std::string>& text) {
  if (!text) return text.error();
  return save::write_game_file(id, file, *text);
}

}  // namespace

namespace keymap {

// `parse` here is keymap::parse; its signature has to match load_file's function pointer.
Keymap load(const game_id::GameId& id) { return load_file<Keymap>(id, kKeymapFile, "keymap", parse); }
Status write(const game_id::GameId& id, const Keymap& keymap) { return write_file(id, kKeymapFile, serialize(keymap)); }

}  // namespace keymap

namespace settings {

Settings load(const game_id::GameId& id) { return load_file<Settings>(id, kSettingsFile, "settings", parse); }
Status write(const game_id::GameId& id, const Settings& s) { return write_file(id, kSettingsFile, serialize(s)); }

}  // namespace settings

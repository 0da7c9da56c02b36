/*
 * Carries one game's settings from the save layer through parse and back through serialize; load
 * turns a failure into default settings, write returns it.
 */
#include "input/settings_file.hpp"

#include "base/msg.hpp"
#include "project/save.hpp"

namespace settings {

Settings load(const game_id::GameId& id) {
  auto text = save::read_game_file(id, kSettingsFile);
  if (!text) {
    msg::err("settings: read error: {}; using defaults", text.error().display());
    return {};
  }
  if (!*text) return {};
  auto parsed = parse(**text);
  if (!parsed) {
    msg::err("settings: parse error: {}; using defaults", parsed.error().display());
    return {};
  }
  return *parsed;
}

Status write(const game_id::GameId& id, const Settings& s) {
  auto text = serialize(s);
  // A serialize error leaves here, before the stored file is touched.
  if (!text) return text.error();
  return save::write_game_file(id, kSettingsFile, *text);
}

}  // namespace settings

/*
 * Moves one game's keymap between the save layer and its JSON text: load answers each failure with
 * an empty keymap, while write passes its failure back.
 */
#include "input/keymap_file.hpp"

#include "base/msg.hpp"
#include "input/keymap_json.hpp"
#include "project/save.hpp"

namespace keymap {

Keymap load(const game_id::GameId& id) {
  auto text = save::read_game_file(id, kKeymapFile);
  if (!text) {
    msg::warn("keymap: read error: {}; using defaults", text.error().display());
    return {};
  }
  // The read succeeded but holds no text, which is no error and gets no warning.
  if (!*text) return {};
  auto parsed = parse(**text);
  if (!parsed) {
    msg::warn("keymap: parse error: {}; using defaults", parsed.error().display());
    return {};
  }
  return *parsed;
}

Status write(const game_id::GameId& id, const Keymap& keymap) {
  auto text = serialize(keymap);
  if (!text) return text.error();
  return save::write_game_file(id, kKeymapFile, *text);
}

}  // namespace keymap

// The key names the keymap file stores and the key configuration shows, and
// the "keymap.json" text. No disk access here: player_files.hpp reads and
// writes the file of a game id.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "input/keymap.hpp"

namespace keymap {

// The name of a raylib key code ("A", "7", "Space", "LeftBracket", "PageUp"...);
// none for the keys that cannot be stored or chosen.
std::optional<std::string_view> key_label(int key);
// The reverse, exact and case-sensitive: "a" is no key name.
std::optional<int> key_code(std::string_view name);

// The name a gamepad button is stored under ("South", "LeftShoulder",
// "DpadUp"...); none for the buttons that cannot be bound.
std::optional<std::string_view> button_name(int button);
// The reverse, exact and case-sensitive.
std::optional<int> button_code(std::string_view name);

// The overrides of "overrides": members whose name is an action name in any
// ASCII case and whose value is a key name, in ascending order of their names
// (a later one for the same action wins); the buttons of "buttons" alike,
// with button names. Everything else is ignored. Fails only when the text is
// no JSON, with the parser's message.
Result<Keymap> parse(std::string_view text);

// {"overrides": {...}} pretty-printed, actions in key order, only the
// overrides that have a key name; "buttons" beside it in the same form when
// the keymap has any. Versions that know only "overrides" read it unchanged.
Result<std::string> serialize(const Keymap& keymap);

}  // namespace keymap

// Per-game settings the player changes in the pause menu and with the hot
// keys, and their "settings.json" text. No disk access here: player_files.hpp
// reads and writes the file of a game id.
#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace settings {

struct Settings {
  float music_volume = 0.8f;
  float sfx_volume = 0.8f;
  bool fullscreen = false;

  bool operator==(const Settings&) const = default;
};

// The settings a file's text holds. Members of the wrong type, a top-level
// value that is no object and unknown members fall back to the defaults; a
// legacy "volume" number becomes the default of both volumes. Numbers are
// kept as read, without clamping. Fails only when the text is no JSON, with
// the parser's message.
Result<Settings> parse(std::string_view text);

// The file's text: pretty-printed, members in key order, each volume the
// 32-bit value widened to a 64-bit number (0.8 is written 0.800000011920929),
// a non-finite volume as null.
Result<std::string> serialize(const Settings& s);

}  // namespace settings

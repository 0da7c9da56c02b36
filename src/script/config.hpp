// What the game's _config() returns, read once at start-up.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace config {

struct Config {
  std::optional<std::string> name;
  bool pixel_perfect = false;
  std::optional<std::string> game_id;
  std::optional<std::uint32_t> icon;
  float game_width = 320.0f;
  float game_height = 180.0f;
  std::int32_t sprite_size = 16;

  // Calls the global _config once and converts its table; a field that is
  // missing or does not convert keeps its default, silently. A _config that
  // raises or returns no table prints "_config: {}" through msg::err, stores
  // that text in *error_slot when given, and gives the defaults.
  static Config read_from_lua(lua_State* L, std::optional<std::string>* error_slot);
};

}  // namespace config

#include "script/config.hpp"

#include <cmath>
#include <limits>

#include "script/lua_bind.hpp"
#include "base/msg.hpp"

namespace config {

namespace {

// Converts the value on top of the stack (and pops it); a failed
// conversion counts as absent.
template <class T>
std::optional<T> take(lua_State* L) {
  std::optional<T> out;
  if (!lua_isnil(L, -1)) {
    if (auto r = lua::get<T>(L, -1)) out = std::move(*r);
  }
  lua_pop(L, 1);
  return out;
}

// Sizes are 32-bit floats: a number beyond their finite range (1e39, an
// infinity) does not convert and counts as absent, like a NaN or one below 1.
float size_or(std::optional<double> v, float fallback) {
  if (!v || std::isnan(*v) || *v < 1.0 || *v > std::numeric_limits<float>::max()) return fallback;
  return static_cast<float>(*v);
}

// Reads the fields of the table at index 1, in the documented order. The
// lookups honour the table's metamethods, which may raise.
int read_fields(lua_State* L, Config& c) {
  lua_getfield(L, 1, "name");
  c.name = take<std::string>(L);
  lua_getfield(L, 1, "pixel_perfect");
  c.pixel_perfect = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  lua_getfield(L, 1, "game_id");
  c.game_id = take<std::string>(L);
  lua_getfield(L, 1, "icon");
  c.icon = take<std::uint32_t>(L);
  lua_getfield(L, 1, "game_width");
  c.game_width = size_or(take<double>(L), Config{}.game_width);
  lua_getfield(L, 1, "game_height");
  c.game_height = size_or(take<double>(L), Config{}.game_height);
  lua_getfield(L, 1, "sprite_size");
  auto s = take<std::int32_t>(L);
  c.sprite_size = (s && *s >= 1) ? *s : Config{}.sprite_size;
  return 0;
}

}  // namespace

Config Config::read_from_lua(lua_State* L, std::optional<std::string>* error_slot) {
  lua::StackGuard guard(L);
  if (lua::raw_get_global(L, "_config") != LUA_TFUNCTION) return Config{};

  Status s = lua::pcall(L, 0, 1);
  if (s && !lua_istable(L, -1)) {
    s = Error::lua(lua::conversion_text(lua::type_of(L, -1), "table"));
  }
  Config c;
  if (s) {
    s = lua::protect(L, 1, [&c](lua_State* L) { return read_fields(L, c); });
  }
  if (!s) {
    std::string text = "_config: " + s.error().display();
    msg::err("{}", text);
    if (error_slot) *error_slot = std::move(text);
    return Config{};
  }
  return c;
}

}  // namespace config

#include "audio/sound_lua.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <utility>

#include "script/api_list.hpp"

namespace music {

namespace {

using Library = std::shared_ptr<MusicLibrary>;

// The music table's functions: they work from any callback, _init included.
constexpr auto MUSIC = api::table(
    "music",
    api::fn("play", "name", api::Where::session, [](const Library& l, std::string name) { l->start(name, false); }),
    api::fn("loop", "name", api::Where::session, [](const Library& l, std::string name) { l->start(name, true); }),
    api::fn("stop", "", api::Where::session, [](const Library& l) { l->stop(); }),
    api::fn("volume", "v", api::Where::session, [](const Library& l, float v) { l->set_game_volume(v); }),
    api::fn("fade_to", "name, seconds", api::Where::session,
            [](const Library& l, std::string name, float seconds) { l->fade_to(name, seconds); }),
    api::fn("playing", "", api::Where::session, [](const Library& l) { return l->playing(); }));

constexpr auto DECLARED = api::declarations(MUSIC);

}  // namespace

Status register_music_api(lua_State* L, std::shared_ptr<music::MusicLibrary> library) {
  return api::install(L, MUSIC, std::move(library));
}

std::span<const api::Declaration> lua_functions() { return DECLARED; }

}  // namespace music

namespace sfx {

namespace {

// Raises the wrapper's "bad argument" text at the caller's line; `field`
// names the option at fault inside a table argument.
[[noreturn]] void bad_argument(lua_State* L, int pos, std::string_view fname, std::string_view expected, int got,
                               std::string_view field = {}) {
  const std::string type = lua_typename(L, got);
  const std::string text = field.empty()
                               ? lua::type_mismatch_text(pos, fname, expected, type)
                               : fmt::format("bad argument #{} to '{}' (field '{}': {} expected, got {})", pos, fname,
                                             field, expected, type);
  luaL_where(L, 1);
  lua::push(L, text);
  lua_concat(L, 2);
  lua_error(L);
  std::abort();  // lua_error does not return
}

// The options table of sfx.play at `idx` (nil or none: the defaults). A field
// of the wrong type is an error naming it; out-of-range values clamp later.
PlayOptions read_options(lua_State* L, int idx) {
  PlayOptions o;
  if (lua_isnoneornil(L, idx)) return o;
  if (!lua_istable(L, idx)) bad_argument(L, idx, "sfx.play", "table", lua_type(L, idx));
  auto number = [&](const char* field, float& out) {
    lua_getfield(L, idx, field);
    if (lua_type(L, -1) == LUA_TNUMBER) out = static_cast<float>(lua_tonumber(L, -1));
    else if (!lua_isnil(L, -1)) bad_argument(L, idx, "sfx.play", "number", lua_type(L, -1), field);
    lua_pop(L, 1);
  };
  number("volume", o.volume);
  number("pitch", o.pitch);
  number("pan", o.pan);
  lua_getfield(L, idx, "loop");
  o.loop = lua_toboolean(L, -1);
  lua_pop(L, 1);
  return o;
}

// A handle argument: nil names no voice (what sfx.play gives when nothing plays).
std::optional<Handle> read_handle(lua_State* L, int idx, std::string_view fname) {
  if (lua_isnoneornil(L, idx)) return std::nullopt;
  if (lua_type(L, idx) != LUA_TNUMBER) bad_argument(L, idx, fname, "number", lua_type(L, idx));
  return static_cast<Handle>(lua_tointeger(L, idx));
}

using Library = std::shared_ptr<SfxLibrary>;

// The sfx table's functions: like music's, they work from any callback, _init included.
constexpr auto SFX = api::table(
    "sfx",
    api::fn("play", "name, opts", api::Where::session, {"string", "any"},
            [](const Library& l, lua_State* L, std::string name) { return l->play(name, read_options(L, 2)); }),
    api::fn("stop", "handle", api::Where::session, {"any"},
            [](const Library& l, lua_State* L) {
              if (auto h = read_handle(L, 1, "sfx.stop")) l->stop(*h);
            }),
    api::fn("stop_all", "", api::Where::session, [](const Library& l) { l->stop_all(); }),
    api::fn("playing", "handle", api::Where::session, {"any"}, [](const Library& l, lua_State* L) {
      auto h = read_handle(L, 1, "sfx.playing");
      return h && l->playing(*h);
    }));

constexpr auto DECLARED = api::declarations(SFX);

}  // namespace

Status register_sfx_api(lua_State* L, std::shared_ptr<SfxLibrary> library) {
  return api::install(L, SFX, std::move(library));
}

std::span<const api::Declaration> lua_functions() { return DECLARED; }

}  // namespace sfx

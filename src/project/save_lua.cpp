#include "project/save_lua.hpp"

#include <fmt/format.h>

#include "script/api_list.hpp"
#include "script/lua_bind.hpp"
#include "project/save.hpp"
#include "project/save_json.hpp"

namespace save {

namespace {

// Converts the whole value before touching the disk, so a value that cannot be
// stored leaves the previous save as it was.
int save_value(lua_State* L, const game_id::GameId& id) {
  lua_settop(L, 1);  // the first argument, nil when there is none
  auto json = save::lua_to_json(L, 1);
  if (!json) lua::raise(L, json.error().display());
  if (auto written = save::write_save(id, *json); !written)
    lua::raise(L, fmt::format("pomki.save: write: {}", written.error().display()));
  return 0;
}

int load_value(lua_State* L, const game_id::GameId& id) {
  auto text = save::read_save(id);
  if (!text) lua::raise(L, fmt::format("pomki.load: read: {}", text.error().display()));
  if (!*text) {
    lua_pushnil(L);
    return 1;
  }
  if (auto parsed = save::json_to_lua(L, **text); !parsed) lua::raise(L, parsed.error().display());
  return 1;
}

// The save file's functions in the engine table pomki (which the font fills too).
constexpr auto POMKI = api::table(
    "pomki",
    api::fn("save", "t", api::Where::session, {"table"},
            [](const game_id::GameId& id, lua_State* L) { return save_value(L, id); }),
    api::fn_unchecked("load", "", api::Where::session,
                      [](const game_id::GameId& id, lua_State* L) { return load_value(L, id); }));

constexpr auto DECLARED = api::declarations(POMKI);

}  // namespace

Status register_save_api(lua_State* L, const game_id::GameId& id) { return api::install(L, POMKI, id); }

std::span<const api::Declaration> lua_functions() { return DECLARED; }

}  // namespace save

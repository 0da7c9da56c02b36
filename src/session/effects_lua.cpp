#include "session/effects_lua.hpp"

#include <cstdint>

#include "script/api_list.hpp"
#include "script/lua_bind.hpp"

namespace effects {

namespace {

// The tables of setup_api have no `effect`: it appears with its functions. A
// table the script already made under that name is kept and filled.
void ensure_effect_table(lua_State* L) {
  const bool present = lua::raw_get_global(L, "effect") == LUA_TTABLE;
  lua_pop(L, 1);
  if (present) return;
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_pushstring(L, "effect");
  lua_newtable(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

using State = std::shared_ptr<EffectState>;
using api::fn;
using api::Where;

// The effect table's functions, each recording a request in the shared state.
constexpr auto EFFECT = api::table(
    "effect",
    fn("hitstop", "time", Where::session, [](const State& s, float time) { hitstop(*s, time); }),
    fn("screen_shake", "time, intensity", Where::session,
       [](const State& s, float time, float intensity) { screen_shake(*s, time, intensity); }),
    fn("flash", "time, color", Where::session,
       [](const State& s, float time, std::int32_t color) { flash(*s, time, color); }),
    fn("slow_mo", "time, scale", Where::session,
       [](const State& s, float time, float scale) { slow_mo(*s, time, scale); }));

constexpr auto DECLARED = api::declarations(EFFECT);

}  // namespace

Status register_effect_api(lua_State* L, std::shared_ptr<EffectState> state) {
  ensure_effect_table(L);
  return api::install(L, EFFECT, state);
}

std::span<const api::Declaration> lua_functions() { return DECLARED; }

}  // namespace effects

#include "session/effects_lua.hpp"

#include <cstdint>

#include "script/api.hpp"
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

}  // namespace

Status register_effect_api(lua_State* L, std::shared_ptr<EffectState> state) {
  ensure_effect_table(L);
  if (auto s = api::set_function(L, "effect", "hitstop", [state](float time) { hitstop(*state, time); }); !s)
    return s;
  if (auto s = api::set_function(L, "effect", "screen_shake",
                                 [state](float time, float intensity) { screen_shake(*state, time, intensity); });
      !s)
    return s;
  if (auto s = api::set_function(L, "effect", "flash",
                                 [state](float time, std::int32_t color) { flash(*state, time, color); });
      !s)
    return s;
  return api::set_function(L, "effect", "slow_mo", [state](float time, float scale) { slow_mo(*state, time, scale); });
}

}  // namespace effects

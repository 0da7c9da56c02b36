// The script-facing effect table: effect.hitstop, effect.screen_shake,
// effect.flash and effect.slow_mo, each recording a request in the shared state.
#pragma once

#include <lua.hpp>

#include <memory>
#include <span>

#include "base/error.hpp"
#include "script/api_list.hpp"
#include "session/effects.hpp"

namespace effects {

// Installs the effect.* functions over the shared state; makes the table when the script has none.
Status register_effect_api(lua_State* L, std::shared_ptr<EffectState> state);

// Every function of the effect table, as its list declares it.
std::span<const api::Declaration> lua_functions();

}  // namespace effects

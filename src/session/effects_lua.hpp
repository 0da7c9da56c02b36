// The script-facing effect table: effect.hitstop, effect.screen_shake,
// effect.flash and effect.slow_mo, each recording a request in the shared state.
#pragma once

#include <lua.hpp>

#include <memory>

#include "base/error.hpp"
#include "session/effects.hpp"

namespace effects {

Status register_effect_api(lua_State* L, std::shared_ptr<EffectState> state);

}  // namespace effects

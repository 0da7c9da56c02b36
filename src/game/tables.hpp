// The global tables a game's Lua state has before its entry script runs: the
// script layer's own (api::setup_api) with the tables of the modules that
// define constants, each installed by its module. Every state that runs a
// game's scripts (the session, the export's and the tools' reading of
// _config) is set up through here.
#pragma once

#include <lua.hpp>

#include "base/error.hpp"

namespace game {

// api::setup_api with the gfx table (COLOR_*) and the input table (actions,
// mouse buttons, keys, sources) made right after the wrapper factory.
// Returns the first Lua error met.
Status setup_tables(lua_State* L, bool dev);

}  // namespace game

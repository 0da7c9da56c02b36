// Lua's standard debug library as a game gets it: everything standard, with
// guards where it reaches into the engine.
//
//   debug_lua::open(L);   // after hooks::install(L); new_state does both
//
// - debug.setmetatable and debug.setuservalue refuse the engine's own
//   userdata (engine functions, engine errors, the argument checks), and
//   debug.setupvalue refuses to replace one held by a C function: the engine
//   reads them as its own C++ objects.
// - debug.sethook and debug.gethook set and read the script's hook through
//   the hook multiplexer (script/hooks.hpp), beside the engine's own hooks.
// - debug.debug is absent: a game has no console to answer its prompt.
#pragma once

#include <lua.hpp>

namespace debug_lua {

// Opens `debug` as a global and as package.loaded.debug, with the guards.
void open(lua_State* L);

// Whether the value at idx is one of the engine's own objects: every
// userdata but Lua's io files (a script cannot make userdata itself).
bool is_engine_object(lua_State* L, int idx);

}  // namespace debug_lua

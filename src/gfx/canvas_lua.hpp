// Canvases as the script holds them: a userdata owning a share of the
// canvas, released when collected. The gfx table's canvas functions (in
// gfx_lua.cpp's list) make and read them through these.
#pragma once

#include <lua.hpp>

#include "gfx/canvas.hpp"

namespace canvas_lua {

// Pushes a userdata owning `c`; returns 1, the number of values pushed.
int push(lua_State* L, canvas::Canvas c);

// The canvas at argument `idx` of the engine function `fname`, or raises the
// wrapper's words: "bad argument #1 to 'gfx.canvas_draw' (canvas expected, got number)".
const canvas::Canvas& check(lua_State* L, int idx, const char* fname);

}  // namespace canvas_lua

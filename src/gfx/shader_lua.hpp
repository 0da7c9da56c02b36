// The parsing of a shader uniform value from Lua, for gfx.shader_uniform
// (whose binding is in gfx_lua.cpp with the rest of the gfx table).
#pragma once

#include <lua.hpp>

#include "base/error.hpp"
#include "gfx/shader.hpp"

namespace shader {

// The Lua value at idx as a uniform: a number gives a float, a sequence of
// 2, 3 or 4 numbers (or numeric strings) a vec2, vec3 or vec4. Reads raw
// (no metamethods) and touches nothing else, so it needs no window.
Result<ShaderValue> parse_uniform(lua_State* L, int idx);

}  // namespace shader

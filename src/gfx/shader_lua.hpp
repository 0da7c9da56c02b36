// The script side of shaders: gfx.shader_set and gfx.shader_uniform, which
// only queue requests on the session's ShaderManager, and the parsing of a
// uniform value from Lua.
#pragma once

#include <lua.hpp>

#include <memory>

#include "base/error.hpp"
#include "gfx/shader.hpp"

namespace shader {

// The Lua value at idx as a uniform: a number gives a float, a sequence of
// 2, 3 or 4 numbers (or numeric strings) a vec2, vec3 or vec4. Reads raw
// (no metamethods) and touches nothing else, so it needs no window.
Result<ShaderValue> parse_uniform(lua_State* L, int idx);

// Installs gfx.shader_set(name) and gfx.shader_uniform(name, value) for the
// whole session; they work from _init on.
Status register_shader_api(lua_State* L, std::shared_ptr<ShaderManager> manager);

}  // namespace shader

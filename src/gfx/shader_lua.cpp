/*
 * Reads a uniform's value from the Lua stack: a number becomes a float, a table of two to four
 * numbers a vector, anything else an error.
 */
#include "gfx/shader_lua.hpp"

#include <fmt/format.h>

#include "script/lua_bind.hpp"

namespace shader {

Result<ShaderValue> parse_uniform(lua_State* L, int idx) {
  idx = lua_absindex(L, idx);
  // Testing the type itself keeps numeric strings out: "2" is refused, though lua_tonumber would
  // convert it.
  if (lua_type(L, idx) == LUA_TNUMBER) return ShaderValue::of(static_cast<float>(lua_tonumber(L, idx)));
  if (lua_type(L, idx) != LUA_TTABLE)
    return Error::message("shader_uniform: value must be a number or 2/3/4-length table");
  const auto length = static_cast<lua_Integer>(lua_rawlen(L, idx));
  if (length < 2 || length > 4)
    return Error::message(fmt::format("shader_uniform: table must have 2, 3, or 4 numbers, got {}", length));
  ShaderValue value;
  value.size = static_cast<int>(length);
  for (int i = 1; i <= value.size; ++i) {
    lua_rawgeti(L, idx, i);
    auto element = lua::get<float>(L, -1);
    // Popped before the check, so the error return leaves the stack balanced too.
    lua_pop(L, 1);
    if (!element)
      return Error::message(fmt::format("shader_uniform: reading index {}: {}", i, element.error().display()));
    value.v[i - 1] = *element;
  }
  return value;
}

}  // namespace shader

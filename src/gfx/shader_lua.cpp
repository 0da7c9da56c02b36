#include "gfx/shader_lua.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>

#include "script/api.hpp"
#include "script/lua_bind.hpp"

namespace shader {

Result<ShaderValue> parse_uniform(lua_State* L, int idx) {
  idx = lua_absindex(L, idx);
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
    lua_pop(L, 1);
    if (!element)
      return Error::message(fmt::format("shader_uniform: reading index {}: {}", i, element.error().display()));
    value.v[i - 1] = *element;
  }
  return value;
}

Status register_shader_api(lua_State* L, std::shared_ptr<ShaderManager> manager) {
  // nil or no argument clears; anything else names a shader by its text.
  if (auto s = api::set_function(L, "gfx", "shader_set", {"any"},
                                 [manager](std::optional<std::string> name) {
                                   if (name) manager->request_set(std::move(*name));
                                   else manager->request_clear();
                                 });
      !s)
    return s;
  return api::set_function(L, "gfx", "shader_uniform", {"string", "any"},
                           [manager](lua_State* L, std::string name) -> Status {
                             auto value = parse_uniform(L, 2);
                             if (!value) return value.error();
                             manager->queue_uniform(std::move(name), *value);
                             return {};
                           });
}

}  // namespace shader

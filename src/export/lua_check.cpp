#include "export/lua_check.hpp"

#include <lua.hpp>

#include <memory>

#include "script/preprocess.hpp"

namespace lua_check {

std::vector<Failure> compile_all(const bundle::Bundle& bundle, const std::string& main_name) {
  std::vector<Failure> failures;
  // Compiling needs no libraries; one state serves every file.
  const std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), &lua_close);
  lua_State* L = state.get();
  if (!L) return {"lua: out of memory"};
  for (const auto& [name, bytes] : bundle.entries()) {
    if (!name.ends_with(".lua")) continue;
    const std::string source = preprocess::preprocess(bytes);
    // "@" makes Lua name the file as it is, "lib/enemy.lua:3: ...".
    const std::string chunk = "@" + (name == "main.lua" ? main_name : name);
    if (luaL_loadbufferx(L, source.data(), source.size(), chunk.c_str(), "t") != LUA_OK) {
      size_t len = 0;
      const char* text = lua_tolstring(L, -1, &len);
      failures.emplace_back(text ? std::string(text, len) : chunk.substr(1) + ": does not compile");
    }
    lua_settop(L, 0);
  }
  return failures;
}

}  // namespace lua_check

#include "project/assets.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "script/debug_lua.hpp"
#include "script/hooks.hpp"
#include "script/lua_bind.hpp"
#include "script/preprocess.hpp"

namespace assets {

namespace {

constexpr std::string_view kThunkSource = "local msg = ...; return function() error(msg, 0) end";

// Opens the libraries a game may use, each under its usual global name.
void open_libraries(lua_State* L) {
  const luaL_Reg libs[] = {
      {LUA_GNAME, luaopen_base},        {LUA_LOADLIBNAME, luaopen_package}, {LUA_COLIBNAME, luaopen_coroutine},
      {LUA_TABLIBNAME, luaopen_table},  {LUA_IOLIBNAME, luaopen_io},        {LUA_OSLIBNAME, luaopen_os},
      {LUA_STRLIBNAME, luaopen_string}, {LUA_MATHLIBNAME, luaopen_math},    {LUA_UTF8LIBNAME, luaopen_utf8},
  };
  for (const luaL_Reg& lib : libs) {
    luaL_requiref(L, lib.name, lib.func, 1);
    lua_pop(L, 1);
  }
  debug_lua::open(L);
}

// No native code enters the process through the package library: loadlib
// goes, cpath is emptied and only the preload and Lua-file searchers stay
// until install_require replaces them.
void disable_native_modules(lua_State* L) {
  lua_getglobal(L, LUA_LOADLIBNAME);
  lua_pushnil(L);
  lua_setfield(L, -2, "loadlib");
  lua_pushliteral(L, "");
  lua_setfield(L, -2, "cpath");
  if (lua_getfield(L, -1, "searchers") == LUA_TTABLE) {
    lua_pushnil(L);
    lua_rawseti(L, -2, 4);
    lua_pushnil(L);
    lua_rawseti(L, -2, 3);
  }
  lua_pop(L, 2);
}

// Registry table of the names the project searcher has found, so that a
// module whose file is gone is still known as the project's own.
constexpr const char* kFoundModules = "pomki.project_modules";

void push_found_modules(lua_State* L) {
  if (lua_getfield(L, LUA_REGISTRYINDEX, kFoundModules) == LUA_TTABLE) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, kFoundModules);
}

// The module searcher over the project's files.
int project_searcher(lua_State* L, const vfs::VirtualFs& vfs) {
  std::string name = lua::check<std::string>(L, 1, "pomki searcher");
  auto module = vfs.read_module(name);
  if (!module) {
    lua::push(L, fmt::format("\n\tno module '{}' in pomki vfs", name));
    return 1;
  }
  push_found_modules(L);
  lua_pushboolean(L, 1);
  lua_setfield(L, -2, name.c_str());
  lua_pop(L, 1);
  if (Status s = lua::load(L, preprocess::preprocess(module->bytes), module->chunk_name); !s) {
    // A module that does not compile fails the require call itself, with
    // the compile error, rather than looking like a missing module.
    std::string text = fmt::format("error loading module '{}':\n  {}", name, s.error().display());
    if (Status t = lua::load(L, kThunkSource, "=pomki require error thunk"); !t) lua::raise(L, t.error().display());
    lua::push(L, text);
    lua_call(L, 1, 1);
  }
  lua::push(L, module->chunk_name);
  return 2;
}

}  // namespace

void StateCloser::operator()(lua_State* L) const { hooks::close_state(L); }

State new_state() {
  State L(luaL_newstate());
  if (!L) return L;
  hooks::install(L.get());
  open_libraries(L.get());
  disable_native_modules(L.get());
  lua_gc(L.get(), LUA_GCGEN, 0, 0);
  return L;
}

Status install_require(lua_State* L, vfs::VfsHandle vfs) {
  lua::StackGuard guard(L);
  if (auto s = lua::push_global_table(L, LUA_LOADLIBNAME); !s) return s;
  if (lua_getfield(L, -1, "searchers") != LUA_TTABLE) {
    return Error::lua(lua::conversion_text(lua::type_of(L, -1), "table", "package.searchers"));
  }
  lua_createtable(L, 2, 0);
  lua_rawgeti(L, -2, 1);  // Lua's package.preload searcher
  lua_rawseti(L, -2, 1);
  lua::push_function(L, "pomki searcher", [vfs](lua_State* L) { return project_searcher(L, *vfs); });
  lua_rawseti(L, -2, 2);
  lua_setfield(L, -3, "searchers");
  return {};
}

Status clear_user_modules(lua_State* L, const vfs::VirtualFs& vfs) {
  lua::StackGuard guard(L);
  if (auto s = lua::push_global_table(L, LUA_LOADLIBNAME); !s) return s;
  if (lua_getfield(L, -1, "loaded") != LUA_TTABLE) {
    return Error::lua(lua::conversion_text(lua::type_of(L, -1), "table", "package.loaded"));
  }
  push_found_modules(L);
  lua_insert(L, -2);
  // A project module is one with a file now, or one found earlier whose file
  // has gone: it must fail to load again, as it would on a fresh start.
  std::vector<std::string> project_modules;
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    auto key = lua::get<std::string>(L, -2);
    if (!key) return key.error();  // the guard pops key, value and tables
    lua_getfield(L, -4, key->c_str());
    const bool found_before = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (found_before || vfs.module_mtime(*key)) project_modules.push_back(std::move(*key));
    lua_pop(L, 1);
  }
  for (const std::string& name : project_modules) {
    lua::push(L, name);
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  return {};
}

Status load_script(lua_State* L, const vfs::VirtualFs& vfs) {
  auto source = vfs.read_script();
  if (!source) return Error::message("script not found");
  if (Status s = lua::load(L, preprocess::preprocess(*source), vfs.script_name()); !s) return s;
  return lua::pcall(L, 0, 0);
}

}  // namespace assets

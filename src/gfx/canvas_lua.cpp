/*
 * Wraps a canvas::Canvas in a Lua full userdata whose metatable, kept in the registry under kMeta,
 * identifies it. push builds the object and attaches the metatable, check accepts only userdata
 * carrying it, and the collector drops the share through collect.
 */
#include "gfx/canvas_lua.hpp"

#include <fmt/format.h>

#include <new>
#include <utility>

#include "script/lua_bind.hpp"

namespace canvas_lua {

namespace {

constexpr const char* kMeta = "pomki.canvas";

int collect(lua_State* L) {
  // Only the share goes: the frame still drawing into it keeps the pixels.
  static_cast<canvas::Canvas*>(lua_touserdata(L, 1))->pixels.reset();
  return 0;
}

// After collect has run the canvas has no pixels and reads "canvas 0x0".
int describe(lua_State* L) {
  const auto* c = static_cast<const canvas::Canvas*>(lua_touserdata(L, 1));
  const std::string text = fmt::format("canvas {}x{}", canvas::width(*c), canvas::height(*c));
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

}  // namespace

int push(lua_State* L, canvas::Canvas c) {
  void* mem = lua_newuserdatauv(L, sizeof(canvas::Canvas), 0);
  new (mem) canvas::Canvas(std::move(c));
  // True only the first time in a Lua state, when the fields are filled in; either way the
  // metatable is left on the stack.
  if (luaL_newmetatable(L, kMeta)) {
    lua_pushcfunction(L, collect);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, describe);
    lua_setfield(L, -2, "__tostring");
    lua_pushboolean(L, 0);  // scripts can neither read nor replace it
    lua_setfield(L, -2, "__metatable");
  }
  // Attached only after the Canvas is constructed, so __gc never meets raw memory.
  lua_setmetatable(L, -2);
  return 1;
}

const canvas::Canvas& check(lua_State* L, int idx, const char* fname) {
  if (auto* c = static_cast<const canvas::Canvas*>(luaL_testudata(L, idx, kMeta))) return *c;
  // A missing argument is reported as nil rather than "no value".
  const int t = lua_type(L, idx);
  lua::raise(L, lua::type_mismatch_text(idx, fname, "canvas", lua_typename(L, t == LUA_TNONE ? LUA_TNIL : t)));
}

}  // namespace canvas_lua

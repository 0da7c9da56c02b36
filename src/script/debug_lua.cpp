/*
 * Loads Lua's standard debug library, then overwrites some of its entries and removes one. The
 * replacements for metatables, user values and upvalues ask is_engine_object first and raise an
 * argument error on a match; otherwise they make the plain Lua API call. The two hook entries only
 * translate between the script's arguments and a ScriptHook, which the hooks module stores and
 * applies per thread.
 */
#include "script/debug_lua.hpp"

#include "script/hooks.hpp"

namespace debug_lua {

namespace {

// The name an engine object shows in refusals ("engine function").
const char* object_name(lua_State* L, int idx) {
  // A name found here stays on the stack, which keeps the returned pointer valid while the caller
  // formats its message.
  if (luaL_getmetafield(L, idx, "__name") == LUA_TSTRING) return lua_tostring(L, -1);
  return lua_type(L, idx) == LUA_TLIGHTUSERDATA ? "light userdata" : "userdata";
}

int set_metatable(lua_State* L) {
  if (is_engine_object(L, 1))
    return luaL_argerror(L, 1, lua_pushfstring(L, "the engine's own userdata \"%s\" keeps its metatable", object_name(L, 1)));
  const int t = lua_type(L, 2);
  luaL_argexpected(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table");
  // Drops extra arguments so the metatable is on top; lua_setmetatable pops it, leaving the value
  // itself as the result.
  lua_settop(L, 2);
  lua_setmetatable(L, 1);
  return 1;
}

int set_user_value(lua_State* L) {
  const int n = static_cast<int>(luaL_optinteger(L, 3, 1));
  luaL_checktype(L, 1, LUA_TUSERDATA);
  luaL_checkany(L, 2);
  if (is_engine_object(L, 1))
    return luaL_argerror(L, 1,
                         lua_pushfstring(L, "the engine's own userdata \"%s\" keeps its user values", object_name(L, 1)));
  lua_settop(L, 2);
  // The new value is popped either way: the userdata is returned on success, fail when it has no
  // n-th user value.
  if (!lua_setiuservalue(L, 1, n)) luaL_pushfail(L);
  return 1;
}

int set_upvalue(lua_State* L) {
  luaL_checkany(L, 3);
  const int n = static_cast<int>(luaL_checkinteger(L, 2));
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_settop(L, 3);
  if (lua_iscfunction(L, 1) && lua_getupvalue(L, 1, n) != nullptr) {
    if (is_engine_object(L, -1))
      return luaL_argerror(
          L, 1, lua_pushfstring(L, "upvalue %d holds the engine's own userdata \"%s\", which stays", n, object_name(L, -1)));
    // Puts the new value back on top, where lua_setupvalue takes it from.
    lua_pop(L, 1);
  }
  const char* name = lua_setupvalue(L, 1, n);
  if (name == nullptr) return 0;
  lua_pushstring(L, name);
  return 1;
}

// debug.sethook and debug.gethook take an optional thread first.
int thread_arg(lua_State* L) { return lua_type(L, 1) == LUA_TTHREAD ? 1 : 0; }

int set_hook(lua_State* L) {
  // Shifts the other arguments: for sethook(co, f, "cr", 100) arg is 1, so f is at 2, the mask at
  // 3 and the count at 4.
  const int arg = thread_arg(L);
  hooks::ScriptHook hook;
  if (lua_isnoneornil(L, arg + 1)) {
    lua_settop(L, arg + 1);  // turns the script's hook off
  } else {
    const char* mask = luaL_checkstring(L, arg + 2);
    luaL_checktype(L, arg + 1, LUA_TFUNCTION);
    hook.count = static_cast<int>(luaL_optinteger(L, arg + 3, 0));
    // Other letters are ignored; an empty mask with no positive count leaves no event, which turns
    // the hook off.
    for (const char* c = mask; *c != '\0'; ++c) {
      if (*c == 'c') hook.mask |= LUA_MASKCALL;
      else if (*c == 'r') hook.mask |= LUA_MASKRET;
      else if (*c == 'l') hook.mask |= LUA_MASKLINE;
    }
    if (hook.count > 0) hook.mask |= LUA_MASKCOUNT;
  }
  hooks::set_script_hook(L, arg, arg + 1, hook);
  return 0;
}

int get_hook(lua_State* L) {
  const hooks::ScriptHook hook = hooks::push_script_hook(L, thread_arg(L));
  if (hook.mask == 0) {
    luaL_pushfail(L);
    return 1;
  }
  char mask[4];
  int n = 0;
  if (hook.mask & LUA_MASKCALL) mask[n++] = 'c';
  if (hook.mask & LUA_MASKRET) mask[n++] = 'r';
  if (hook.mask & LUA_MASKLINE) mask[n++] = 'l';
  lua_pushlstring(L, mask, n);
  lua_pushinteger(L, hook.count);
  // The function pushed by push_script_hook, the mask and the count; a hook with only a count
  // gives an empty mask string.
  return 3;
}

// What the engine puts in place of the standard entries (nullptr: removed).
constexpr luaL_Reg kReplaced[] = {
    {"setmetatable", set_metatable}, {"setuservalue", set_user_value}, {"setupvalue", set_upvalue},
    {"sethook", set_hook},           {"gethook", get_hook},            {"debug", nullptr},
};

}  // namespace

bool is_engine_object(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TLIGHTUSERDATA: return true;
    case LUA_TUSERDATA: return luaL_testudata(L, idx, LUA_FILEHANDLE) == nullptr;
    default: return false;
  }
}

void open(lua_State* L) {
  luaL_requiref(L, LUA_DBLIBNAME, luaopen_debug, 1);
  for (const luaL_Reg& r : kReplaced) {
    if (r.func != nullptr) lua_pushcfunction(L, r.func);
    else lua_pushnil(L);
    // The global and package.loaded share this table, so one write changes both.
    lua_setfield(L, -2, r.name);
  }
  lua_pop(L, 1);
}

}  // namespace debug_lua

// Runs one Lua file with the Lua library the engine links and the standard
// libraries opened, as the stand-alone interpreter does, so that a test can
// compare what the two print. An error goes to standard error, exit status 1.
#include <lua.hpp>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pomki_lua_run FILE.lua\n");
    return 2;
  }
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_gc(L, LUA_GCGEN, 0, 0);  // as the stand-alone interpreter starts
  int status = luaL_loadfile(L, argv[1]);
  if (status == LUA_OK) status = lua_pcall(L, 0, 0, 0);
  if (status != LUA_OK) std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
  lua_close(L);
  std::fflush(stdout);
  return status == LUA_OK ? 0 : 1;
}

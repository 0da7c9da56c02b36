#include "script/hooks.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "support/lua_fixture.hpp"

namespace {

class Hooks : public lua_fixture::LuaTest {
 protected:
  lua_State* global_thread(const char* name) {
    lua_getglobal(L, name);
    lua_State* t = lua_tothread(L, -1);
    lua_pop(L, 1);
    return t;
  }
  long long global_integer(const char* name) {
    lua_getglobal(L, name);
    const long long v = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return v;
  }
};

TEST_F(Hooks, AScriptHookSetAndClearedLeavesTheEngineHookRunning) {
  std::set<int> lines;
  const hooks::Id id = hooks::add(L, {LUA_MASKLINE, 0, [&](lua_State*, lua_Debug* ar) { lines.insert(ar->currentline); }});
  ASSERT_NE(id, 0u);
  ok("local seen = {}\n"
     "assert(debug.gethook() == nil)\n"  // the engine's hook is not the script's
     "debug.sethook(function(event, line) seen[#seen + 1] = line end, 'l')\n"
     "local y = 1\n"
     "local h, m, c = debug.gethook()\n"
     "debug.sethook()\n"
     "assert(seen[1] == 4 and seen[2] == 5 and seen[3] == 6 and #seen == 3, #seen)\n"
     "assert(type(h) == 'function' and m == 'l' and c == 0)\n"
     "assert(debug.gethook() == nil)\n"
     "z = 10");
  EXPECT_EQ(lines, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  // Saving, clearing and restoring the hook around a call, as pretty-printers
  // and sandboxes do, switches nothing of the engine's off.
  lines.clear();
  ok("local h, m, c = debug.gethook()\n"
     "debug.sethook()\n"
     "w = 1\n"
     "debug.sethook(h, m, c)\n"
     "w = 2");
  EXPECT_EQ(lines, (std::set<int>{1, 2, 3, 4, 5}));

  EXPECT_TRUE(hooks::remove(L, id));
  EXPECT_FALSE(hooks::remove(L, id));
  EXPECT_EQ(lua_gethook(L), nullptr);
  lines.clear();
  ok("w = 3");
  EXPECT_TRUE(lines.empty());
}

TEST_F(Hooks, CountHooksFireEachAtTheirOwnPeriod) {
  long long engine = 0;
  hooks::add(L, {LUA_MASKCOUNT, 7, [&](lua_State*, lua_Debug*) { ++engine; }});
  ok("n = 0\n"
     "debug.sethook(function(event) assert(event == 'count') n = n + 1 end, '', 3)\n"
     "for i = 1, 30000 do end\n"
     "debug.sethook()");
  const long long script = global_integer("n");
  EXPECT_GT(script, 9000);
  // Both count the same instructions: a few outside the script's span.
  EXPECT_LE(std::llabs(script * 3 - engine * 7), 60) << script << " " << engine;
}

TEST_F(Hooks, EngineHooksReachCoroutines) {
  std::set<lua_State*> threads;
  ok("hooked = coroutine.create(function()\n"
     "  coroutine.yield()\n"
     "  local a = 1\n"
     "end)\n"
     "debug.sethook(hooked, function() end, 'r')\n"
     "coroutine.resume(hooked)\n"
     "bare = coroutine.create(function()\n"
     "  local b = 2\n"
     "end)");
  const hooks::Id id = hooks::add(L, {LUA_MASKLINE, 0, [&](lua_State* T, lua_Debug*) { threads.insert(T); }});
  // One that carries a script hook gets it at once; one made now inherits it.
  ok("coroutine.resume(hooked)\n"
     "later = coroutine.create(function()\n"
     "  local c = 3\n"
     "end)\n"
     "coroutine.resume(later)");
  EXPECT_TRUE(threads.count(global_thread("hooked")));
  EXPECT_TRUE(threads.count(global_thread("later")));
  // One made while no hook was set anywhere gets it once synced.
  lua_State* bare = global_thread("bare");
  hooks::sync(bare);
  ok("coroutine.resume(bare)");
  EXPECT_TRUE(threads.count(bare));
  ok("assert(debug.gethook(hooked) ~= nil and debug.gethook(later) == nil)");
  hooks::remove(L, id);
}

TEST_F(Hooks, AHookMayRemoveItselfAndAddAnother) {
  int first = 0, second = 0;
  hooks::Id a = 0;
  a = hooks::add(L, {LUA_MASKLINE, 0, [&](lua_State* T, lua_Debug*) {
                       ++first;
                       EXPECT_TRUE(hooks::remove(T, a));
                       hooks::add(T, {LUA_MASKLINE, 0, [&](lua_State*, lua_Debug*) { ++second; }});
                     }});
  ok("x = 1\nx = 2\nx = 3");
  EXPECT_EQ(first, 1);
  EXPECT_GE(second, 3);
}

TEST_F(Hooks, ErrorsRaisedInHooksUnwindTheHookedCode) {
  bool stop = true;
  int after = 0;
  hooks::add(L, {LUA_MASKLINE, 0, [&](lua_State* T, lua_Debug* ar) {
                   if (ar->currentline == 2 && stop) {
                     stop = false;
                     lua::raise(T, "stopped by the engine");
                   }
                   ++after;
                 }});
  EXPECT_THAT(fails("x = 1\nx = 2\nx = 3"), ::testing::HasSubstr("stopped by the engine"));
  ok("assert(x == 1)\n"
     "local ok, e = pcall(function()\n"
     "  debug.sethook(function() debug.sethook() error('stopped by the script') end, 'l')\n"
     "  x = 4\n"
     "end)\n"
     "assert(not ok and e:find('stopped by the script') and x == 1 and debug.gethook() == nil)");
  EXPECT_GE(after, 6);
}

TEST(HooksWithoutMultiplexer, AStateOfItsOwnIsLeftAlone) {
  lua_State* L = luaL_newstate();
  EXPECT_EQ(hooks::add(L, {LUA_MASKLINE, 0, [](lua_State*, lua_Debug*) {}}), 0u);
  EXPECT_EQ(lua_gethook(L), nullptr);
  hooks::close_state(L);
}

}  // namespace

#include "script/hooks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>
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

// Armed from the code itself (a C function the script calls), the one-shot
// hook runs once per arming, and the engine's and the script's line hooks go
// on as before; armed from another thread, it reaches the running loop.
TEST_F(Hooks, AnArmedHookRunsOnceAndLeavesTheOtherHooksAlone) {
  std::atomic<int> fired = 0;
  int engine_lines = 0;
  const hooks::Id async = hooks::add_async(L, [&](lua_State*, lua_Debug* ar) {
    EXPECT_EQ(ar->event, LUA_HOOKCOUNT);
    ++fired;
  });
  ASSERT_NE(async, 0u);
  hooks::add(L, {LUA_MASKLINE, 0, [&](lua_State*, lua_Debug*) { ++engine_lines; }});
  static hooks::Armer armer;
  armer = hooks::armer(L);
  lua_pushcfunction(L, [](lua_State*) {
    hooks::arm(armer);
    return 0;
  });
  lua_setglobal(L, "arm");
  ok("lines = 0\n"
     "debug.sethook(function() lines = lines + 1 end, 'l')\n"
     "for i = 1, 3 do arm() end\n"
     "local x = 1\n"
     "local y = 2\n"
     "debug.sethook()");
  EXPECT_EQ(fired.load(), 3);
  // The loop's lines, the two assignments and the sethook call: none lost to the arming.
  EXPECT_GE(global_integer("lines"), 6);
  EXPECT_GE(engine_lines, 6);
  EXPECT_EQ(lua_gethookcount(L), 0);  // back to the line hook alone

  fired = 0;
  std::atomic<bool> done = false;
  std::thread timer([&] {
    while (!done) {
      hooks::arm(armer);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  lua_pushcfunction(L, [](lua_State* T) {
    lua_pushboolean(T, *static_cast<std::atomic<int>*>(lua_touserdata(T, lua_upvalueindex(1))) >= 5);
    return 1;
  });
  lua_pushlightuserdata(L, &fired);
  lua_pushcclosure(L, lua_tocfunction(L, -2), 1);
  lua_setglobal(L, "enough");
  lua_pop(L, 1);
  ok("local i = 0\n"
     "while not enough() and i < 1e9 do i = i + 1 end\n");
  done = true;
  timer.join();
  EXPECT_GE(fired.load(), 5);
  EXPECT_TRUE(hooks::remove(L, async));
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

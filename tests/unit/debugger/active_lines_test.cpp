// The lines with code of a chunk, read from its dump, against what Lua itself
// says of each function (lua_getinfo "L") once the chunk hands them all out.
#include "debugger/active_lines.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "project/assets.hpp"
#include "script/lua_bind.hpp"

namespace {

// Lua's own lines of every function the chunk returns, and of the chunk.
std::set<int> lines_lua_gives(lua_State* L, int chunk) {
  std::set<int> out;
  const int top = lua_gettop(L);
  auto add = [&](int idx) {
    lua_Debug ar;
    lua_pushvalue(L, idx);
    lua_getinfo(L, ">L", &ar);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      out.insert(static_cast<int>(lua_tointeger(L, -2)));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  };
  add(chunk);
  for (int i = chunk + 1; i <= top; ++i) add(i);
  return out;
}

std::string many_statements(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "  x = x + " + std::to_string(i) + "\n";
  return s;
}

TEST(ActiveLines, EveryNestedFunctionAsLuaCountsIt) {
  const std::string cases[] = {
      // Locals, blank and comment lines, a vararg function and a closure in a closure.
      "-- head\n"
      "local function a()\n"
      "  return 1\n"
      "end\n"
      "\n"
      "local function b(x, ...)\n"
      "  -- note\n"
      "  local y = x + select('#', ...)\n"
      "\n"
      "  return function() return y end\n"
      "end\n"
      "return a, b, b(1)\n",
      // Constants of every kind, a long string, a global function.
      "local t = { 1, 2.5, true, false, nil, 'short', '" + std::string(60, 'z') + "' }\n"
      "function g(k)\n"
      "  if k then return t[1] else return t[2] end\n"
      "end\n"
      "return g\n",
      // Gaps too wide for a line delta and functions long enough for absolute entries.
      "local x = 0\n" + std::string(300, '\n') + "local function long()\n" + many_statements(300) +
          "end\n" + std::string(200, '\n') + "return long, function() return x end\n",
  };
  for (const std::string& source : cases) {
    auto L = assets::new_state();
    ASSERT_TRUE(lua::load(L.get(), source, "case.lua")) << source;
    const int chunk = lua_gettop(L.get());
    const auto read = active_lines::of_function(L.get());
    ASSERT_TRUE(read.has_value()) << source;
    lua_pushvalue(L.get(), chunk);
    ASSERT_TRUE(lua::pcall(L.get(), 0, LUA_MULTRET));
    const std::set<int> expected = lines_lua_gives(L.get(), chunk);
    EXPECT_EQ(*read, expected) << source;
  }
}

TEST(ActiveLines, NoLinesForWhatIsNoLuaChunk) {
  auto L = assets::new_state();
  lua_pushcfunction(L.get(), [](lua_State*) { return 0; });
  EXPECT_FALSE(active_lines::of_function(L.get()).has_value());
  lua_pushinteger(L.get(), 3);
  EXPECT_FALSE(active_lines::of_function(L.get()).has_value());

  ASSERT_TRUE(lua::load(L.get(), "local a = 1\nreturn a\n", "x.lua"));
  std::string dump;
  lua_dump(
      L.get(), [](lua_State*, const void* p, size_t n, void* ud) {
        static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
        return 0;
      },
      &dump, 0);
  ASSERT_EQ(active_lines::of_dump(dump), (std::set<int>{1, 2}));
  // Cut anywhere, or with another header, it is refused rather than misread.
  for (std::size_t cut = 0; cut < dump.size(); ++cut)
    EXPECT_FALSE(active_lines::of_dump(dump.substr(0, cut)).has_value()) << cut;
  std::string other = dump;
  other[4] = 0x53;  // another Lua version
  EXPECT_FALSE(active_lines::of_dump(other).has_value());
}

TEST(ActiveLines, LoadedLinesByTheFilesPath) {
  auto L = assets::new_state();
  active_lines::LoadedLines loaded;
  ASSERT_TRUE(lua::load(L.get(), "local a = 1\n\nreturn a\n", "game/main.lua"));
  const std::string path = loaded.record(L.get(), "game/main.lua");
  EXPECT_EQ(path, active_lines::path_of_source("game/main.lua"));
  ASSERT_NE(loaded.find(path), nullptr);
  EXPECT_EQ(*loaded.find(path), (std::set<int>{1, 3}));
  EXPECT_TRUE(lua_isfunction(L.get(), -1));  // the chunk stays for its caller

  // A newer load of the same file replaces its lines; the engine's own chunks are not files.
  ASSERT_TRUE(lua::load(L.get(), "\nlocal b = 2\n", "game/main.lua"));
  loaded.record(L.get(), "game/main.lua");
  EXPECT_EQ(*loaded.find(path), (std::set<int>{2}));
  ASSERT_TRUE(lua::load(L.get(), "return 1", "=pomki require error thunk"));
  EXPECT_EQ(loaded.record(L.get(), "=pomki require error thunk"), "");
  EXPECT_EQ(loaded.find(active_lines::path_of_source("pomki require error thunk")), nullptr);
}

}  // namespace

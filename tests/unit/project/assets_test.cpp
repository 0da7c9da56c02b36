/*
 * Exercises the Lua state a game runs in: which libraries are open, how require finds and compiles
 * project modules, how loaded modules are forgotten, and how the main script reports errors. Most
 * tests put sources in the fixture's in-memory fs->files, run a chunk with ok() or fails(), and
 * inspect globals or the error text. State persists between chunks of one test, so later steps
 * depend on earlier ones.
 */
#include "project/assets.hpp"

#include <gtest/gtest.h>

#include "support/lua_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

using lua_fixture::LuaTest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(NewState, OpensExactlyTheGameLibraries) {
  assets::State L = assets::new_state();
  // The checks run inside Lua, so a failed assert comes back as the pcall status.
  // collectgarbage('incremental') returns the previous mode, which is how the last line proves the
  // state started out generational; it also switches the mode, so it comes last.
  const char* check =
      "for _, lib in ipairs{'coroutine', 'table', 'io', 'os', 'string', 'utf8', 'math', 'package'} do\n"
      "  assert(type(_G[lib]) == 'table', lib) end\n"
      "assert(type(debug) == 'table' and require('debug') == debug and debug.debug == nil)\n"
      "assert(package.loadlib == nil and package.cpath == '')\n"
      "assert(type(print) == 'function' and type(require) == 'function')\n"
      "assert(collectgarbage('incremental') == 'generational')";
  ASSERT_TRUE(lua::load(L.get(), check, "t"));
  Status s = lua::pcall(L.get(), 0, 0);
  EXPECT_TRUE(s) << s.error().display();
}

TEST_F(LuaTest, RequireSearchesPreloadThenTheProject) {
  // The module hands back its own varargs, which exposes what require passes to a loader: the
  // dotted name and the path it resolved to, here 'enemies.boss' and 'enemies/boss.lua'.
  fs->files["enemies/boss.lua"] = "local name, path = ...\nreturn {name = name, path = path, hp = 10}";
  fs->files["lib/init.lua"] = "return 'init'";
  fs->files["both.lua"] = "return 'file'";
  // A name with no direct file falls back to its init.lua, so 'lib' loads lib/init.lua. 'both'
  // exists in preload and as a file, and preload wins.
  ok("package.preload.both = function() return 'preload' end\n"
     "local boss = require('enemies.boss')\n"
     "assert(boss.name == 'enemies.boss' and boss.path == 'enemies/boss.lua' and boss.hp == 10)\n"
     "assert(require('lib') == 'init')\n"
     "assert(require('both') == 'preload')");
  // The requires above already read files, so the counter is compared with this snapshot instead
  // of zero.
  int reads = fs->module_reads;
  ok("assert(require('enemies.boss').hp == 10)");
  EXPECT_EQ(fs->module_reads, reads);  // the cached value, no second read
}

TEST_F(LuaTest, ModulesAreCompiledThroughThePreprocessor) {
  // Standard Lua has no += operator, so reaching 1 + 2 = 3 shows the source was rewritten before
  // compilation.
  fs->files["counter.lua"] = "local n = 1\nn += 2\nreturn n";
  ok("assert(require('counter') == 3)");
}

TEST_F(LuaTest, MissingModuleListsBothSearchers) {
  std::string e = fails("require('nope')");
  EXPECT_THAT(e, StartsWith("runtime error: [string \"t\"]:1: module 'nope' not found:"));
  auto preload = e.find("no field package.preload['nope']");
  auto ours = e.find("no module 'nope' in pomki vfs");
  // Both positions must be real before they are compared, since npos is the largest value and
  // would make the order check misleading.
  ASSERT_NE(preload, std::string::npos) << e;
  ASSERT_NE(ours, std::string::npos) << e;
  EXPECT_LT(preload, ours);
}

TEST_F(LuaTest, ModuleSyntaxErrorIsRaisedByRequire) {
  fs->files["bad.lua"] = "local x = 1\nlocal = 2";
  ok("local ok, e = pcall(require, 'bad')\n"
     "assert(not ok)\n"
     "local want = \"error loading module 'bad':\\n  syntax error: [string \\\"bad.lua\\\"]:2:\"\n"
     "assert(e:sub(1, #want) == want, e)");
  // Raised at level 0: the message carries no position of its own.
  std::string e = fails("require('bad')");
  EXPECT_THAT(e, StartsWith("runtime error: error loading module 'bad':\n  syntax error: "));
}

TEST_F(LuaTest, PackagePathIsNeverConsulted) {
  testing_support::TempDir dir;
  dir.write("outside.lua", "return 1");
  // The file exists and package.path points straight at it, so a stock Lua path search would have
  // found it.
  ok("package.path = '" + (dir.path() / "?.lua").string() + "'");
  EXPECT_THAT(fails("require('outside')"), HasSubstr("module 'outside' not found"));
}

TEST(Require, EditorStubsAreRefusedThroughRequire) {
  testing_support::TempDir dir;
  dir.write("main.lua", "");
  // A first line of ---@meta marks an editor stub. It is reported as if no such module existed,
  // while an ordinary leading comment, as in real.lua, changes nothing.
  dir.write("stub.lua", "---@meta\nreturn 'stub'");
  dir.write("real.lua", "-- not a stub\nreturn 'real'");
  assets::State L = assets::new_state();
  ASSERT_TRUE(assets::install_require(L.get(), vfs::FsBacked::from_script_path(dir.path() / "main.lua")));
  ASSERT_TRUE(lua::load(L.get(), "assert(require('real') == 'real')\n"
                                 "local ok, e = pcall(require, 'stub')\n"
                                 "assert(not ok and e:find(\"no module 'stub' in pomki vfs\", 1, true), e)", "t"));
  Status s = lua::pcall(L.get(), 0, 0);
  EXPECT_TRUE(s) << s.error().display();
}

TEST_F(LuaTest, ClearUserModulesForgetsOnlyProjectModules) {
  // The global count records how often the module body ran. Clearing drops the cached module but
  // not globals, so the second require returns 2.
  fs->files["a.lua"] = "count = (count or 0) + 1 return count";
  fs->files["pkg/init.lua"] = "return {}";
  ok("package.preload.pre = function() return true end\n"
     "require('a'); require('pkg'); require('pre')");
  ASSERT_TRUE(assets::clear_user_modules(L, *fs));
  ok("local l = package.loaded\n"
     "assert(l.a == nil and l.pkg == nil)\n"
     "assert(l.string == string and l._G == _G and l.pre == true)\n"
     "assert(require('a') == 2)");
  // A table key has no string form, so the call fails. The cached value 2 must survive, which
  // means an error leaves package.loaded as it was instead of half cleared.
  ok("package.loaded[{}] = true");
  Status s = assets::clear_user_modules(L, *fs);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().display(), "error converting Lua table to string");
  ok("assert(package.loaded.a == 2)");  // nothing cleared
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaTest, ClearUserModulesForgetsAModuleWhoseFileIsGone) {
  fs->files["lib/mod.lua"] = "return {}";
  fs->files["keep.lua"] = "return {}";
  ok("require('lib.mod'); require('keep')");
  // The module must be forgotten although its file can no longer be found, so a check for the
  // file's present existence would not be enough to decide what to clear.
  fs->files.erase("lib/mod.lua");
  ASSERT_TRUE(assets::clear_user_modules(L, *fs));
  ok("assert(package.loaded['lib.mod'] == nil and package.loaded.keep == nil)\n"
     "local ok, err = pcall(require, 'lib.mod')\n"
     "assert(not ok and err:find(\"module 'lib.mod' not found\", 1, true), err)");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaTest, LoadScriptErrors) {
  Status missing = assets::load_script(L, *fs);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "script not found");

  fs->files["main.lua"] = "function _init() end\nx = = 2";
  Status syntax = assets::load_script(L, *fs);
  ASSERT_FALSE(syntax);
  EXPECT_THAT(syntax.error().display(), StartsWith("syntax error: [string \"main.lua\"]:2:"));
  ok("assert(_init == nil)");  // nothing ran

  fs->files["main.lua"] = "score = 1\nscore += 4\nfunction _init() end\nerror('top level')";
  Status runtime = assets::load_script(L, *fs);
  ASSERT_FALSE(runtime);
  EXPECT_THAT(runtime.error().display(), StartsWith("runtime error: [string \"main.lua\"]:4: top level\nstack traceback:"));
  ok("assert(score == 5 and type(_init) == 'function')");  // what ran before the error stays
}

}  // namespace

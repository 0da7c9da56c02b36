// Script reload and reset on a session without a window: what the game keeps,
// what it gets anew, and what is printed and shown.
#include "session/reload.hpp"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "game/tables.hpp"
#include "script/api.hpp"
#include "project/assets.hpp"
#include "project/data_lua.hpp"
#include "session/state.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing_support::TempDir;

namespace {

// main.lua counts its runs in a global and builds _update from a module.
constexpr const char* kMain =
    "runs = (runs or 0) + 1\n"
    "local parts = require('lib.parts')\n"
    "function _update() seen = 'v1 ' .. parts.tag .. ' ' .. runs end\n";

// Sets up a live session on a temporary project and loads it, so a test just edits files and calls
// check. The Lua global `runs` counts executions of main.lua, which shows whether a reload
// happened and whether globals survived it. `_update` is called through the session's stored
// reference and reports its version, module tag and run count through `seen`, which shows which
// callbacks and modules are in use.
class Reload : public ::testing::Test {
 protected:
  TempDir dir;
  session::Session s;
  // An hour back, so the stamps made by counting up in seconds stay in the past and differ even
  // when files are written within one clock tick.
  const fs::file_time_type base = fs::file_time_type::clock::now() - std::chrono::hours(1);
  int tick = 0;

  void SetUp() override {
    put("main.lua", kMain);
    put("lib/parts.lua", "return { tag = 'a' }");
    put("meta/pomki.lua", "---@meta");
    put(".git/hooks/x.lua", "x");
    s.vfs = vfs::FsBacked::from_script_path(dir.path() / "main.lua");
    s.dev = s.live = true;
    s.lua = assets::new_state();
    // The order matters: main.lua calls require while it loads, so require has to be installed
    // before load_script.
    ASSERT_TRUE(game::setup_tables(s.L(), true));
    ASSERT_TRUE(assets::install_require(s.L(), s.vfs));
    ASSERT_TRUE(assets::load_script(s.L(), *s.vfs));
    // The session calls this reference rather than the global, so redefining `_update` in Lua has
    // no effect until a reload takes the new function.
    lua_getglobal(s.L(), "_update");
    s.update_fn = lua::Ref::pop(s.L());
    // Records the state of the files as loaded; without it the first check could take the initial
    // files for a change.
    reload::remember_lua_time(s);
  }

  // Writes a file one second newer than anything written before.
  void put(const std::string& rel, const std::string& content) {
    const fs::path p = dir.write(rel, content);
    fs::last_write_time(p, base + std::chrono::seconds(++tick));
  }

  std::string global(const char* name) {
    lua_getglobal(s.L(), name);
    // lua_isstring also accepts numbers, so `runs` comes back as "1". The text is copied before
    // the pop, after which Lua may free it.
    std::string v = lua_isstring(s.L(), -1) ? lua_tostring(s.L(), -1) : "(none)";
    lua_pop(s.L(), 1);
    return v;
  }

  std::string call_update() {
    if (!s.update_fn.valid()) return "(no _update)";
    s.update_fn.push();
    EXPECT_TRUE(lua::pcall(s.L(), 0, 0));
    return global("seen");
  }

  struct Printed {
    std::string out, err;
  };
  template <class F>
  Printed capture(F&& f) {
    // Both streams are captured together, so a test can also assert that nothing went to the other
    // one.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    Printed p;
    p.out = testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
  }
  Printed check() {
    return capture([&] { reload::check_files(s); });
  }
};

TEST_F(Reload, KeepsGlobalsReRequiresModulesAndTakesTheNewCallbacks) {
  EXPECT_EQ(check().out, "") << "nothing changed yet";
  s.last_error = "_update: old";
  put("lib/parts.lua", "return { tag = 'b' }");
  // The appended definition replaces the one in kMain while keeping its counter and its require,
  // so "v2 b 2" shows a new callback, a fresh module and a kept global at once.
  put("main.lua", std::string(kMain) + "function _update() seen = 'v2 ' .. parts.tag .. ' ' .. runs end\n");
  const Printed p = check();
  EXPECT_EQ(p.out, "[pomki] reloaded " + s.vfs->script_name() + " & required dependents\n");
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(call_update(), "v2 b 2");
  // The error set by hand beforehand is gone: a good reload clears what an earlier frame left
  // behind.
  EXPECT_EQ(s.last_error, std::nullopt);
  EXPECT_EQ(check().out, "") << "one reload per change";

  put("lib/parts.lua", "return { tag = 'c' }");  // a module alone reloads main.lua with it
  EXPECT_THAT(check().out, HasSubstr("reloaded "));
  EXPECT_EQ(call_update(), "v2 c 3");
}

TEST_F(Reload, AFailedReloadIsShownOnceAndKeepsTheOldCallbacks) {
  // The mistake is on the third line, after two valid ones; neither takes effect, as Lua compiles
  // the whole chunk before running it.
  put("main.lua", "runs = 100\nfunction _update() seen = 'broken' end\nlocal x = = 1\n");
  const Printed p = check();
  EXPECT_EQ(p.out, "");
  EXPECT_THAT(p.err, StartsWith("[pomki] reload: syntax error: "));
  ASSERT_TRUE(s.last_error);
  EXPECT_THAT(*s.last_error, StartsWith("reload: syntax error: "));
  EXPECT_EQ(p.err, "[pomki] " + *s.last_error + "\n");
  EXPECT_EQ(global("runs"), "1") << "a chunk that does not compile never runs";
  EXPECT_EQ(check().err, "") << "not retried until a file changes again";

  // This one compiles, so the global `_update` is already replaced when the error comes. The
  // session's own reference isn't, hence "v1 a 1" below.
  put("main.lua", "function _update() seen = 'half' end\nerror('boom')\n");
  EXPECT_THAT(check().err, HasSubstr("[pomki] reload: runtime error: "));
  EXPECT_EQ(call_update(), "v1 a 1") << "the callbacks of the last good load stay";

  put("main.lua", kMain);
  EXPECT_THAT(check().out, HasSubstr("reloaded "));
  EXPECT_EQ(s.last_error, std::nullopt);
  EXPECT_EQ(call_update(), "v1 a 2");
}

TEST_F(Reload, FollowsTheNewestTimeByEqualityAndIgnoresStubsAndHiddenFolders) {
  put("meta/pomki.lua", "---@meta\n-- edited");
  put(".git/hooks/x.lua", "edited");
  put("notes.txt", "not Lua");
  EXPECT_EQ(check().out, "");

  put("extra.lua", "return 1");  // added, newer than all
  EXPECT_THAT(check().out, HasSubstr("reloaded "));
  const fs::path extra = dir.path() / "extra.lua";
  // A rename keeps the file's write time, so the newest script time falls back to that of
  // lib/parts.lua. Testing for a later time would miss this; testing for a different one doesn't.
  fs::rename(extra, dir.path() / "extra.bak");  // the newest file goes: the newest time moves back
  EXPECT_THAT(check().out, HasSubstr("reloaded "));
  fs::rename(dir.path() / "extra.bak", extra);  // and comes back with its old time
  EXPECT_THAT(check().out, HasSubstr("reloaded "));
  // With main.lua and extra.lua both moved back, lib/parts.lua is the newest again, and the
  // changed maximum triggers the reload.
  fs::last_write_time(dir.path() / "main.lua", base - std::chrono::hours(1));  // older, not newer
  fs::last_write_time(extra, base);
  EXPECT_THAT(check().out, HasSubstr("reloaded "));
  // One run from SetUp and four reloads; the edits to stubs, hidden folders and notes.txt added
  // none.
  EXPECT_EQ(global("runs"), "5");
}

// The data functions exist from _init on, so a game reads data/ there: a
// change resets the game and leaves the scripts alone.
TEST_F(Reload, ADataFileChangeResetsTheGameAndNamesWhatChanged) {
  put("data/levels/1.txt", "one");
  put("data/.cache/x", "hidden");
  ASSERT_TRUE(data_files::register_data_api(s.L(), s.vfs));
  // Defines `_init` without calling it, so `inits` counts just the resets. It is increased before
  // the read, so an attempt that fails on a missing file counts too.
  ASSERT_TRUE(lua::load(s.L(), "function _init() inits = (inits or 0) + 1 level = pomki.read_file('data/levels/1.txt') end", "t"));
  ASSERT_TRUE(lua::pcall(s.L(), 0, 0));
  reload::remember_lua_time(s);
  EXPECT_EQ(check().out, "");

  put("data/levels/1.txt", "two");
  Printed p = check();
  EXPECT_EQ(p.out, "[pomki] reloaded data/levels/1.txt\n[pomki] reset\n");
  EXPECT_EQ(global("level"), "two");
  EXPECT_EQ(global("inits"), "1");
  EXPECT_EQ(global("runs"), "1") << "the scripts did not change";
  EXPECT_EQ(check().out, "") << "one reset per change";

  put("data/.cache/x", "edited");
  EXPECT_EQ(check().out, "") << "hidden names are not part of the game";

  // An addition and a removal are reported by one check, in name order. `_init` then fails on the
  // removed file, so the line naming the files is printed but not the one confirming the reset.
  put("data/b.txt", "added");
  fs::remove(dir.path() / "data/levels/1.txt");
  p = check();
  EXPECT_EQ(p.out, "[pomki] reloaded data/b.txt, data/levels/1.txt\n");
  EXPECT_THAT(p.err, HasSubstr("[pomki] _init: pomki.read_file: no file \"data/levels/1.txt\" in the project"));
  ASSERT_TRUE(s.last_error);

  // Four new files and one that returns make five changes; three are named and the rest counted.
  // data/b.txt is unchanged and isn't among them.
  for (const char* rel : {"data/c1", "data/c2", "data/c3", "data/c4", "data/levels/1.txt"}) put(rel, "x");
  p = check();
  EXPECT_EQ(p.out, "[pomki] reloaded data/c1, data/c2, data/c3 and 2 more\n[pomki] reset\n");
  EXPECT_EQ(s.last_error, std::nullopt) << "a good reset clears the overlay";
  // The first reset, the failed one and this one.
  EXPECT_EQ(global("inits"), "3");
}

TEST_F(Reload, NothingFollowsTheFilesWhenNotLive) {
  // Turned off after SetUp has loaded the game, so the edits below would otherwise trigger both a
  // reload and a reset.
  s.live = false;
  put("main.lua", "runs = 100");
  put("data/new.txt", "x");
  EXPECT_EQ(check().out, "");
  EXPECT_EQ(global("runs"), "1");
}

TEST_F(Reload, ResetCallsInitAndReportsItsOutcome) {
  // No _init: nothing at all.
  s.last_error = "_draw: kept";
  // Without an `_init` there is nothing to reset, so even the old error stays; clearing it would
  // hide a message that still applies.
  Printed p = capture([&] { reload::reset(s); });
  EXPECT_EQ(p.out + p.err, "");
  EXPECT_EQ(s.last_error, "_draw: kept");

  ASSERT_TRUE(lua::load(s.L(), "function _init() resets = (resets or 0) + 1 end", "t"));
  ASSERT_TRUE(lua::pcall(s.L(), 0, 0));
  p = capture([&] { reload::reset(s); });
  EXPECT_EQ(p.out, "[pomki] reset\n");
  EXPECT_EQ(s.last_error, std::nullopt);
  EXPECT_EQ(global("resets"), "1");

  // Replaces the working `_init` with one that sets a global and then fails, so the error comes
  // from a reset that has already begun.
  ASSERT_TRUE(lua::load(s.L(), "function _init() seen = 'started' error('no level') end", "t"));
  ASSERT_TRUE(lua::pcall(s.L(), 0, 0));
  for (int i = 0; i < 2; ++i) {  // each attempt is printed
    p = capture([&] { reload::reset(s); });
    EXPECT_EQ(p.out, "");
    ASSERT_TRUE(s.last_error);
    EXPECT_THAT(*s.last_error, StartsWith("_init: runtime error: "));
    EXPECT_THAT(*s.last_error, HasSubstr("no level"));
    EXPECT_EQ(p.err, "[pomki] " + *s.last_error + "\n");
  }
  // `_update` overwrites the `seen` that the failed `_init` left, and the run count of 1 shows
  // that main.lua wasn't executed again.
  EXPECT_EQ(call_update(), "v1 a 1") << "reset keeps the callbacks in use";
}

}  // namespace

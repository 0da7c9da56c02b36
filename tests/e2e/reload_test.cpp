// Live reload and reset as a user meets them: a game in a real window under
// Xvfb whose files change while it runs, and the reset keys sent through the
// X server. The fixture games drive their own steps and report what they saw.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/display.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Every file of the copied game starts at this time; the game's steps give
// the files they change later times of their own.
const auto T0 = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1600000000)));

fs::path copy_game(const TempDir& dir, const char* fixture) {
  const fs::path to = dir.path() / "game";
  fs::copy(fixture_path(fixture), to, fs::copy_options::recursive);
  for (const auto& e : fs::recursive_directory_iterator(to)) fs::last_write_time(e.path(), T0);
  return to;
}

ProcessOptions options(const TempDir& dir, const fs::path& cwd) {
  ProcessOptions o = game_options(dir);
  o.cwd = cwd;
  o.env["NO_COLOR"] = "1";
  o.timeout = std::chrono::seconds(90);
  return o;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(LiveReload, DevFollowsScriptsModulesAndTheSpriteSheetAndKeepsTheGameState) {
  TempDir dir;
  const fs::path game = copy_game(dir, "reload/game");
  auto r = run_pomki({"dev", "."}, options(dir, game));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"),
            "start: ran=v1 init=1 loads=1 counting=true sprite=FF0000\n"
            "edit: ran=v2 init=1 loads=2 kept=true\n"
            "broken: ran=v2 loads=2 overlay=true\n"
            "fixed: ran=v3 m1 loads=3 overlay=false\n"
            "module: ran=v3 m2 loads=4\n"
            "ignored: loads=4\n"
            "sprites: swapped=0000FF deleted=008751\n"
            "F5: init=2 restarted=true ran=v3 m2\n"
            "ctrl+r: init=3\n")
      << r.out << r.err;
  // One line per change that moved the newest Lua time: v2, the fix, the module.
  EXPECT_EQ(count(r.out, "main.lua & required dependents\n"), 3u) << r.out;
  EXPECT_EQ(count(r.out, "[pomki] reloaded "), 5u) << r.out;
  EXPECT_EQ(count(r.out, "[pomki] reloaded sprites.png\n"), 2u) << r.out;
  EXPECT_EQ(count(r.out, "[pomki] reset\n"), 2u) << r.out;
  EXPECT_EQ(count(r.err, "[pomki] reload: syntax error: "), 1u) << r.err;
  EXPECT_NE(r.err.find("main.lua\"]:4: unexpected symbol"), std::string::npos) << r.err;
}

// Each save is run by the very next frame, however it is made: in place, as
// a temporary file renamed over the script, in folders made after the start.
TEST(LiveReload, DevRunsEachSaveOnTheNextFrame) {
  TempDir dir;
  const fs::path game = copy_game(dir, "reload/watch");
  auto r = run_pomki({"dev", "."}, options(dir, game));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"),
            "saved in place: loads=2 version=v1\n"
            "renamed over: loads=3 version=v2\n"
            "new folders: loads=4 version=v2\n"
            "saved in the new folder: loads=5 version=v2\n"
            "quiet: loads=5\n")
      << r.out << r.err;
  EXPECT_EQ(count(r.out, "[pomki] reloaded "), 4u) << r.out;
  EXPECT_EQ(count(r.out, "main.lua & required dependents\n"), 4u) << r.out;
  EXPECT_EQ(count(r.err, "[pomki]"), 0u) << r.err;
}

// The module's file is the newest, so deleting it is a change the reload sees.
TEST(LiveReload, ADeletedModuleFailsTheReloadAsAFreshStartWould) {
  TempDir dir;
  const fs::path game = copy_game(dir, "reload/deleted");
  fs::last_write_time(game / "lib" / "mod.lua", T0 + std::chrono::seconds(10));
  auto r = run_pomki({"dev", "."}, options(dir, game));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(count(r.out, "reloaded"), 0u) << r.out;
  EXPECT_EQ(count(r.err, "[pomki] reload: "), 1u) << r.err;
  EXPECT_NE(r.err.find("module 'lib.mod' not found"), std::string::npos) << r.err;

  auto fresh = run_pomki({"dev", "."}, options(dir, game));
  EXPECT_NE(fresh.err.find("[pomki] initial load: "), std::string::npos) << fresh.err;
  EXPECT_NE(fresh.err.find("module 'lib.mod' not found"), std::string::npos) << fresh.err;
}

// F5, Ctrl+R and Cmd+R call _init in `run` and on a bundle, where saving changes nothing.
TEST(LiveReload, ResetWorksWhereFilesAreNotFollowed) {
  TempDir dir;
  const fs::path game = copy_game(dir, "reload/reset");
  auto pack = run_process(
      {std::string(POMKI_TEST_TOOLS) + "/pomki_testpack", "bundle", game.string(), (dir.path() / "reset.pomki").string()});
  ASSERT_EQ(pack.status, 0) << pack.err;

  struct Case {
    const char* name;
    std::vector<std::string> args;
    fs::path cwd;
  } cases[] = {{"run", {"run", "."}, game}, {"bundle", {"run", "reset.pomki"}, dir.path()}};
  for (const auto& c : cases) {
    fs::remove(dir.path() / "out.txt");
    auto r = run_pomki(c.args, options(dir, c.cwd));
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(read_file(dir.path() / "out.txt"),
              "F5: init=2 count=1 loads=1\n"
              "ctrl+r: init=3\n"
              "after: updating=true loads=1\n"
              "cmd+r: init=4\n")
        << c.name << ": " << r.out << r.err;
    EXPECT_EQ(count(r.out, "[pomki] reset\n"), 2u) << c.name << ": " << r.out;
    EXPECT_EQ(count(r.out, "reloaded"), 0u) << c.name << ": " << r.out;
    EXPECT_EQ(count(r.err, "[pomki] _init: runtime error: "), 1u) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("no level 3"), std::string::npos) << c.name << ": " << r.err;
  }
}

}  // namespace

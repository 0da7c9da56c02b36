// The scripting layer as a game sees it, through the real executable.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/display.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;

namespace {


int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(LuaApi, GameSeesTheDocumentedApiAndErrors) {
  // A copy run by a relative path keeps the chunk name short: Lua cuts long ones.
  TempDir dir;
  std::filesystem::copy(fixture_path("lua/api"), dir.path() / "api", std::filesystem::copy_options::recursive);
  ProcessOptions o = game_options(dir);
  auto r = run_pomki({"run", "api"}, o);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string outside = "gfx.rect can only be called from _draw";
  const std::string saved = "gfx.pixel can only be called from _draw";
  const std::string expected =
      "top measure 0 0\n"
      "top held nil rect " + outside + " W 320.0 dev false\n"
      "broken false error loading module 'broken':\n"
      "module sub.mod true\n"
      "preprocessed 3\n"
      "init measure 18 12\n"
      "init W 200.0 rect [string \"api/main.lua\"]:28: " + outside + "\n"
      "draw bad [string \"api/main.lua\"]:57: bad argument #5 to 'gfx.rect' (number expected, got nil)\n"
      "draw range bad argument #1 to `gfx.clear`: error converting Lua number to i32 (out of range)\n"
      "update rect " + outside + "\n"
      "saved " + saved + "\n"
      "coroutine false [string \"api/main.lua\"]:54: " + saved + "\n"
      "sfx.play true nil\n";  // an unknown sound plays nothing: no handle
  EXPECT_EQ(read_file(dir.path() / "out.txt"), expected);
  // An error repeated every frame is printed once.
  EXPECT_EQ(count(r.err, "[pomki] _update: runtime error: "), 1) << r.err;
  EXPECT_NE(r.err.find("[string \"api/main.lua\"]:39: update fails on purpose\nstack traceback:\n"), std::string::npos) << r.err;
}

// Called outside its callback, a scoped function names the rule at the
// script's line; so does a sound function at the top level, before start-up
// installed it, while it works from _init on.
TEST(LuaApi, AScopedFunctionCalledOutsideItsCallbackSaysWhereItCanBeCalled) {
  TempDir dir;
  dir.write("game/main.lua",
            "function _init()\n  sfx.play('jump')\n  music.play('theme')\nend\n"
            "function _update(dt)\n  gfx.rect_fill(0, 0, 4, 4, 8)\nend\n"
            "local frames = 0\nfunction _draw(dt)\n  frames = frames + 1\n  if frames == 5 then os.exit(0) end\nend\n"
            "sfx.play('jump')\n");
  auto r = run_pomki({"run", "game"}, game_options(dir));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("[pomki] initial load: runtime error: [string \"game/main.lua\"]:13: "
                       "sfx.play can only be called from _init, _update or _draw\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("[pomki] _init:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[pomki] _update: runtime error: [string \"game/main.lua\"]:6: "
                       "gfx.rect_fill can only be called from _draw\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("nil value"), std::string::npos) << r.err;
}

TEST(LuaApi, SyntaxErrorInTheEntryScriptIsShownAndTheGameKeepsRunning) {
  TempDir dir;
  dir.write("game/main.lua", "function _update() end\nx = = 1\n");
  ProcessOptions o = game_options(dir);
  o.timeout = std::chrono::seconds(3);
  auto r = run_pomki({"run", "game"}, o);
  EXPECT_TRUE(r.timed_out) << r.status << r.err;
  EXPECT_NE(r.err.find("[pomki] initial load: syntax error: [string \"game/main.lua\"]:2:"), std::string::npos)
      << r.err;
}

// A pure-Lua library of several modules in the name/init.lua layout, using
// debug for its own path, setfenv, tracebacks and an instruction budget,
// runs unchanged from the project folder and from a bundle.
TEST(LuaApi, LibraryUsingDebugRunsFromTheFolderAndFromABundle) {
  TempDir dir;
  std::filesystem::copy(fixture_path("lua/library"), dir.path() / "library",
                        std::filesystem::copy_options::recursive);
  auto r = run_process({std::string(POMKI_TEST_TOOLS) + "/pomki_testpack", "bundle",
                        (dir.path() / "library").string(), (dir.path() / "library.pomki").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& root : {std::string("library/"), std::string()}) {
    SCOPED_TRACE(root.empty() ? "bundle" : "folder");
    std::filesystem::remove(dir.path() / "out.txt");
    ProcessOptions o = game_options(dir);
    o.timeout = std::chrono::seconds(20);
    auto game = run_pomki({"run", root.empty() ? "library.pomki" : "library"}, o);
    EXPECT_EQ(game.status, 0) << game.err;
    EXPECT_EQ(game.err.find("[pomki]"), std::string::npos) << game.err;
    const std::string main = "[string \"" + root + "main.lua\"]";
    EXPECT_EQ(read_file(dir.path() / "out.txt"),
              "file " + root + "kit/init.lua " + root + "kit\n"
              "owns true false\n"
              "env 2 1 nil true\n"
              "try false " + main + ":18: attempt to index a nil value (local 't')\n"
              "library frames false true\n"
              "runaway false " + main + ":22: instruction budget spent\n"
              "frames 20 20 nil\n");
  }
}

}  // namespace

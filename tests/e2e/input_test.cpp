// Input as a player gives it: X key and mouse events into a real window under Xvfb.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/display.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

TEST(Input, KeysAndMouseReachTheGameThroughTheInputTable) {
  TempDir dir;
  dir.write("keys/main.lua", read_fixture("input/keys/main.lua"));
  ProcessOptions o = game_options(dir);
  o.env["POMKI_TEST_TITLE"] = "keys";
  auto r = run_pomki({"run", "keys"}, o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"),
            "init visible=false\n"
            "z down: pressed=true key_held=true source=keyboard label=Z left=false\n"
            "z up: released=true key_released=true\n"
            "a down: left=true\n"
            "mouse 160,90\n"
            "resized mouse 3,90\n"
            "over the top bar 160,-3\n"
            "click: pressed=true right=false\n");
}

// F12 is a key like any other: the game sees it, and no library key handler
// writes a screenshot into the working directory.
TEST(Input, F12ReachesTheGameAndLeavesNoFileBehind) {
  TempDir dir;
  dir.write("fkeys/main.lua", read_fixture("input/fkeys/main.lua"));
  ProcessOptions o = game_options(dir);
  o.env["POMKI_TEST_TITLE"] = "fkeys";
  auto r = run_pomki({"run", "fkeys"}, o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"), "f12 pressed=true released=true\n");
  std::set<std::string> entries;
  for (const auto& e : fs::directory_iterator(dir.path())) entries.insert(e.path().filename().string());
  EXPECT_EQ(entries, (std::set<std::string>{"fkeys", "out.txt"}));
  std::set<std::string> game_files;
  for (const auto& e : fs::directory_iterator(dir.path() / "fkeys")) game_files.insert(e.path().filename().string());
  EXPECT_EQ(game_files, (std::set<std::string>{"main.lua"}));
}

// Name entry as a player types it: ASCII, characters of another layout
// (through their X keysyms), a held key repeating, Backspace as a key,
// and the wheel rolled both ways and tilted.
TEST(Input, TypedTextAndTheWheelReachTheGame) {
  TempDir dir;
  dir.write("typing/main.lua", read_fixture("input/text/main.lua"));
  dir.write("typing/steps.lua", read_fixture("common/steps.lua"));
  ProcessOptions o = game_options(dir);
  o.env["POMKI_TEST_TITLE"] = "typing";
  auto r = run_pomki({"run", "typing"}, o);
  release_keys("m");
  // The game switches the shared display to a French layout for a while.
  ProcessOptions x;
  x.env = display_env();
  (void)run_process({"/usr/bin/setxkbmap", "us"}, x);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"),
            "ascii Hi, you!\n"
            "keysyms éç (4 bytes)\n"
            "backspace text=[]\n"
            "held m repeats=true\n"
            "wheel 0,1 0,-1 -1,0 quiet=true\n");
}

// Input as a player gives it: X key and mouse events into a real window under Xvfb.
#include <gtest/gtest.h>

#include "support/display.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;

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

// The drawing API as a game sees it, in a real window under Xvfb.
#include <gtest/gtest.h>

#include <string>

#include "support/display.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;

namespace {

TEST(Drawing, FunctionsLiveOnlyInTheDrawScopeAndCheckTheirArguments) {
  TempDir dir;
  ProcessOptions opts = game_options(dir);
  auto r = run_pomki({"run", fixture_path("drawing/scopes").string()}, opts);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"),
            "top: line 12: gfx.rect can only be called from _draw, measure 0x0\n"
            "init: 18x12 52x12\n"
            "draw: ok\n"
            "draw: bad argument #5 to 'gfx.rect' (number expected, got nil)\n"
            "draw: bad argument #4 to 'gfx.spr_ex' (boolean expected, got number)\n"
            "draw: bad argument #1 to 'gfx.text' (string expected, got number)\n"
            "draw: ok ok\n"
            "draw: ok\n"
            "update: gfx.rect can only be called from _draw\n"
            "saved: gfx.pixel can only be called from _draw\n");
  // Nothing of this is an error of the game.
  EXPECT_EQ(r.err.find("[pomki]"), std::string::npos) << r.err;
}

}  // namespace

// A game written with compound assignments runs under the real executable,
// in its entry script and in a required module, with Lua's line numbers intact.
#include <gtest/gtest.h>

#include "support/display.hpp"
#include "support/game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;

namespace {

TEST(PreprocessGame, CompoundAssignmentsRunInScriptAndModules) {
  TempDir dir;
  dir.write("game/main.lua",
            "local counter = require('lib.counter')\n"
            "score = 1\n"
            "score += 41\n"
            "counter.bump(5)\n"
            "local ok, err = pcall(counter.fail)\n"
            "local f = io.open(os.getenv('POMKI_TEST_OUT'), 'w')\n"
            "f:write(score, ' ', counter.total, ' ', tostring(err))\n"
            "f:close()\n"
            "os.exit(0)\n");
  dir.write("game/lib/counter.lua",
            "local M = {total = 0}\r\n"
            "function M.bump(n)\r\n"
            "  M.total += n * 2 -- doubled\r\n"
            "end\r\n"
            "local doc = [[\r\n"
            "M.total += 1000\r\n"
            "]]\r\n"
            "function M.fail()\r\n"
            "  error('boom')\r\n"
            "end\r\n"
            "return M\r\n");
  ProcessOptions opts = game_options(dir);
  opts.timeout = std::chrono::seconds(30);  // a failed load would leave the game running
  auto r = run_pomki({"run", "game"}, opts);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string out = read_file(dir.path() / "out.txt");
  EXPECT_EQ(out.substr(0, 6), "42 10 ") << out;
  EXPECT_NE(out.find("counter.lua"), std::string::npos) << out;
  EXPECT_NE(out.find(":9: boom"), std::string::npos) << out;
}

}  // namespace

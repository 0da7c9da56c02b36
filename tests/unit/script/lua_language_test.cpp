// The Lua the engine links against the system's own Lua 5.4 interpreter: the
// same programs must print the same text and end the same way, whatever
// flags the library was built with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::run_process;

const std::string RUNNER = std::string(POMKI_TEST_TOOLS) + "/pomki_lua_run";
const std::string SYSTEM_LUA = POMKI_SYSTEM_LUA;

std::vector<fs::path> programs() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(fs::path(POMKI_FIXTURES) / "lua_language")) {
    if (e.path().extension() == ".lua") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(LuaLanguage, EveryProgramPrintsWhatTheSystemInterpreterPrints) {
  const auto reference = run_process({SYSTEM_LUA, "-v"});
  ASSERT_EQ(reference.status, 0) << "the system's Lua 5.4 interpreter (Debian's lua5.4, installed by "
                                    "scripts/bootstrap) is needed, found \"" << SYSTEM_LUA << "\": " << reference.err;
  const auto files = programs();
  ASSERT_GE(files.size(), 5u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const testing_support::ProcessOptions opts{.cwd = file.parent_path()};
    const auto want = run_process({SYSTEM_LUA, file.filename().string()}, opts);
    const auto got = run_process({RUNNER, file.filename().string()}, opts);
    ASSERT_EQ(want.status, 0) << want.err;
    EXPECT_GT(want.out.size(), 200u);
    EXPECT_EQ(got.status, want.status) << got.err;
    EXPECT_EQ(got.out, want.out);
  }
}

// An error ends both the same way, with the same message after the program's name.
TEST(LuaLanguage, AnUncaughtErrorEndsBothWithTheSameMessage) {
  const fs::path dir = fs::path(POMKI_FIXTURES) / "lua_language" / "failing";
  const testing_support::ProcessOptions opts{.cwd = dir};
  const auto want = run_process({SYSTEM_LUA, "error.lua"}, opts);
  const auto got = run_process({RUNNER, "error.lua"}, opts);
  EXPECT_EQ(want.status, 1);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.out, want.out);
  const auto message = [](const std::string& err) {
    const auto colon = err.find(": ");
    const auto line_end = err.find('\n');
    return colon == std::string::npos ? err : err.substr(colon + 2, line_end - colon - 2);
  };
  EXPECT_EQ(message(got.err), message(want.err));
  EXPECT_NE(message(got.err).find("error.lua:3: attempt to compare number with nil"), std::string::npos) << got.err;
}

}  // namespace

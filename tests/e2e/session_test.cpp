// Games run in a real window under Xvfb: callbacks, exit status, window title and size.
#include <gtest/gtest.h>

#include "support/display.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;

namespace {

ProcessOptions windowed(const TempDir& dir) {
  ProcessOptions o;
  o.env = display_env();
  o.env["POMKI_TEST_OUT"] = (dir.path() / "out.txt").string();
  o.cwd = dir.path();
  return o;
}

std::string fixture(const char* name) { return std::string(POMKI_FIXTURES) + "/session/" + name; }

TEST(Session, CallsUpdateAndDrawEveryFrameUntilTheScriptExits) {
  TempDir dir;
  auto opts = windowed(dir);
  opts.env["POMKI_TEST_STATUS"] = "3";
  auto r = run_pomki({"run", fixture("frames")}, opts);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"), "20 20 true true");
}

TEST(Session, ResolvesScriptsByDirectoryFileOrSiblingName) {
  TempDir dir;
  const std::string game = read_file(fixture("frames") + "/main.lua");
  dir.write("proj/main.lua", game);
  dir.write("notes.txt", game);
  dir.write("snake.lua", game);
  for (const char* path : {"proj", "proj/main.lua", "notes.txt", "snake", "snake.lua"}) {
    std::filesystem::remove(dir.path() / "out.txt");
    auto r = run_pomki({"run", path}, windowed(dir));
    EXPECT_EQ(r.status, 0) << path << ": " << r.err;
    EXPECT_EQ(read_file(dir.path() / "out.txt"), "20 20 true true") << path;
  }
}

TEST(Session, WindowIsTitledAndScaledAndEscapeDoesNotCloseIt) {
  TempDir dir;
  dir.write("snake/main.lua", read_file(fixture("window") + "/main.lua"));
  auto opts = windowed(dir);
  opts.env["POMKI_TEST_TITLE"] = "snake";
  auto r = run_pomki({"run", "snake"}, opts);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string out = read_file(dir.path() / "out.txt");
  EXPECT_NE(out.find("Geometry: 640x360"), std::string::npos) << out;
  EXPECT_NE(out.find("still running"), std::string::npos) << out;
}

}  // namespace

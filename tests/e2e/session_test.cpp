// Games run in a real window under Xvfb: callbacks, exit status, window title and size.
#include <gtest/gtest.h>

#include "support/display.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;

namespace {

TEST(Session, CallsUpdateAndDrawEveryFrameUntilTheScriptExits) {
  TempDir dir;
  auto opts = game_options(dir);
  opts.env["POMKI_TEST_STATUS"] = "3";
  auto r = run_pomki({"run", fixture_path("session/frames").string()}, opts);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"), "20 20 true true");
}

TEST(Session, ResolvesScriptsByDirectoryFileOrSiblingName) {
  TempDir dir;
  const std::string game = read_fixture("session/frames/main.lua");
  dir.write("proj/main.lua", game);
  dir.write("notes.txt", game);
  dir.write("snake.lua", game);
  for (const char* path : {"proj", "proj/main.lua", "notes.txt", "snake", "snake.lua"}) {
    std::filesystem::remove(dir.path() / "out.txt");
    auto r = run_pomki({"run", path}, game_options(dir));
    EXPECT_EQ(r.status, 0) << path << ": " << r.err;
    EXPECT_EQ(read_file(dir.path() / "out.txt"), "20 20 true true") << path;
  }
}

TEST(Session, WindowIsTitledAndScaledAndEscapeDoesNotCloseIt) {
  struct Case {
    const char* w;
    const char* h;
    const char* geometry;
  } cases[] = {{"", "", "640x360"}, {"640", "360", "1280x720"}, {"800", "450", "800x450"}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("snake/main.lua", read_fixture("session/window/main.lua"));
    auto opts = game_options(dir);
    opts.env["POMKI_TEST_TITLE"] = "snake";
    opts.env["POMKI_TEST_W"] = c.w;
    opts.env["POMKI_TEST_H"] = c.h;
    auto r = run_pomki({"run", "snake"}, opts);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string out = read_file(dir.path() / "out.txt");
    EXPECT_NE(out.find(std::string("Geometry: ") + c.geometry), std::string::npos) << out;
    EXPECT_NE(out.find("still running"), std::string::npos) << out;
  }
}

TEST(Session, WithoutADisplayStopsWithOneMessage) {
  TempDir dir;
  dir.write("g/main.lua", "function _update() end\n");
  ProcessOptions o;
  o.cwd = dir.path();
  o.env["DISPLAY"] = std::nullopt;
  o.env["WAYLAND_DISPLAY"] = std::nullopt;
  o.env["NO_COLOR"] = "1";
  auto r = run_pomki({"run", "g"}, o);
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string line = "[pomki] opening the window failed\n";
  const auto at = r.err.find(line);
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(Session, ScreenEffectsReachUpdateAndTheWindow) {
  TempDir dir;
  dir.write("effects/main.lua", read_fixture("effects/main.lua"));
  auto opts = game_options(dir);
  opts.env["POMKI_TEST_TITLE"] = "effects";
  auto r = run_pomki({"run", "effects"}, opts);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"),
            "hitstop: resumed after true, drawn meanwhile true\n"
            "slow: back to full speed\n"
            // Half-way through, the flash shows half its colour over the black game.
            "flash: half white\n"
            // The shaken image uncovers the game's background colour, never the black bars.
            "shake: black corners 0, moved in true\n");
}

}  // namespace

// Games run in a real window under Xvfb: callbacks, exit status, window title and size.
#include <gtest/gtest.h>

#include <filesystem>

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

// The game's width as a Lua expression; it reports the size it got, then ends.
constexpr const char* kSizedGame =
    "function _config() return { game_width = load('return ' .. os.getenv('POMKI_TEST_W'))() } end\n"
    "function _draw()\n"
    "  local f = assert(io.open(os.getenv('POMKI_TEST_OUT'), 'w'))\n"
    "  f:write(string.format('%g %g', pomki.GAME_W, pomki.GAME_H))\n"
    "  f:close()\n"
    "  os.exit(0)\n"
    "end\n";

TEST(Session, GameSizesNoRenderTargetCanHoldStopStartUpWithOneMessage) {
  struct Case {
    const char* width;
    const char* line;
  } cases[] = {
      {"100000", "[pomki] creating the 100000x180 render target failed: "},
      {"1e30", "[pomki] creating the 1e+30x180 render target failed: "},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("g/main.lua", kSizedGame);
    auto opts = game_options(dir);
    opts.env["POMKI_TEST_W"] = c.width;
    auto r = run_pomki({"run", "g"}, opts);
    EXPECT_EQ(r.status, 1) << c.width << ": " << r.err;
    EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.txt")) << c.width;
  }
}

TEST(Session, SizesBeyondAFloatCountAsAbsent) {
  for (const char* width : {"1e39", "math.huge", "-math.huge", "0/0"}) {
    TempDir dir;
    dir.write("g/main.lua", kSizedGame);
    auto opts = game_options(dir);
    opts.env["POMKI_TEST_W"] = width;
    auto r = run_pomki({"run", "g"}, opts);
    EXPECT_EQ(r.status, 0) << width << ": " << r.err;
    EXPECT_EQ(read_file(dir.path() / "out.txt"), "320 180") << width;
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
  // The library's reasons are folded into the engine's one line.
  EXPECT_EQ(r.err.rfind("[pomki] opening the window failed: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace

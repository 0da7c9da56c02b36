// Games run in a real window under Xvfb: callbacks, exit status, window title and size, the error panel.
#include <gtest/gtest.h>
#include <raylib.h>

#include <algorithm>
#include <filesystem>

#include "support/display.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;

namespace {

// The exit status goes in through the environment and must come back unchanged. 3 differs both
// from success and from the 1 that a failed start-up gives, so it can only be the script's own.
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
  // "snake" names nothing on disk here, so it has to be completed to snake.lua, while notes.txt
  // shows that a file named in full needs no .lua ending.
  for (const char* path : {"proj", "proj/main.lua", "notes.txt", "snake", "snake.lua"}) {
    // All five runs share one folder, so a file left by the run before would satisfy the check
    // below. On the first pass there is nothing to remove, which is not an error.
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
  // The scale depends on the game's size: 640 by 360 opens at twice that, 1280x720, while 800 by
  // 450 opens at its own size.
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

// Both widths still fit a float, whose limit is about 3.4e38, so they are taken as given and fail
// only when the render target is made. The game sets no height, hence the default 180 in both
// messages.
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
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test.
    EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
    // The first newline is also the last character, so there is exactly one line. Empty text would
    // pass as well, both sides then being npos; the check above rules that out.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    // The game writes this file from _draw, so its absence shows that no frame was drawn.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.txt")) << c.width;
  }
}

// 1e39 is finite as a Lua number but overflows a float, the next two are infinite and 0/0 is not a
// number. The game starts normally with the default 320 by 180.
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
  // Colour codes before the bracket would break the match at position 0 below.
  o.env["NO_COLOR"] = "1";
  auto r = run_pomki({"run", "g"}, o);
  EXPECT_EQ(r.status, 1) << r.err;
  // The library's reasons are folded into the engine's one line.
  EXPECT_EQ(r.err.rfind("[pomki] opening the window failed: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace

namespace {

TEST(Session, ScreenEffectsReachUpdateAndTheWindow) {
  TempDir dir;
  dir.write("effects/main.lua", read_fixture("effects/main.lua"));
  auto opts = game_options(dir);
  opts.env["POMKI_TEST_TITLE"] = "effects";
  auto r = run_pomki({"run", "effects"}, opts);
  // A failed run ends the test here, before a missing or partial report adds a second, misleading
  // failure.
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

namespace {

// Rows at the bottom of the window shot that are not the game's dark blue,
// read up column 2: the error panel's height.
int panel_height(const std::filesystem::path& shot, int* white_pixels) {
  // A picture that cannot be loaded comes back with no size, so both results are 0 and the
  // caller's checks fail.
  Image img = LoadImage(shot.string().c_str());
  int h = 0;
  // If the dark blue never turns up, the height returned is that of the whole picture.
  while (h < img.height) {
    const Color c = GetImageColor(img, 2, img.height - 1 - h);
    if (c.r == 29 && c.g == 43 && c.b == 83) break;
    ++h;
  }
  *white_pixels = 0;
  // Only the panel's own rows are scanned: a panel of 42 in a picture 360 high covers rows 318 to
  // 359.
  for (int y = std::max(0, img.height - h); y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const Color c = GetImageColor(img, x, y);
      // Only pure white counts, so the blended edges of smoothed letters are left out.
      if (c.r == 255 && c.g == 255 && c.b == 255) ++*white_pixels;
    }
  UnloadImage(img);
  return h;
}

}  // namespace

// The author reads the error in `dev`; a player of `run` (and of an exported
// game) gets one line and a key, the message only on the console.
TEST(Session, AnErrorShowsTheAuthorsPanelInDevAndThePlayersLineElsewhere) {
  struct Case {
    const char* mode;
    bool player;
  } cases[] = {{"run", true}, {"dev", false}};
  for (const Case& c : cases) {
    TempDir dir;
    ProcessOptions opts = game_options(dir);
    opts.env["POMKI_TEST_SHOT"] = (dir.path() / "shot.png").string();
    auto r = run_pomki({c.mode, fixture_path("session/failing").string()}, opts);
    // The error in _update must not turn into a failing exit status in either mode.
    ASSERT_EQ(r.status, 0) << c.mode << ": " << r.err;
    EXPECT_NE(r.err.find("[pomki] _update: runtime error: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the player never sees this text"), std::string::npos) << r.err;
    int white = 0;
    const int h = panel_height(dir.path() / "shot.png", &white);
    // The player's strip is held to its exact height; the author's panel need only be clearly
    // taller, at more than twice as much.
    if (c.player) EXPECT_EQ(h, 42) << c.mode;
    else EXPECT_GE(h, 100) << c.mode;
    // Height alone would also fit an empty strip; the white pixels show that text was drawn on it.
    EXPECT_GT(white, 100) << c.mode;
  }
}

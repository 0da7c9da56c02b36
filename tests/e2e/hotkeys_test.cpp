// Engine hot keys and the per-game settings and keymap files, as a player
// meets them: X key events into a real window under Xvfb, files in a
// temporary XDG_DATA_HOME.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/display.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Each test gets a new fixture object, and so its own temporary project, data directory and
// out.txt. Several runs inside one test share all three: settings carry over from one run to the
// next, which some tests rely on, and an old out.txt has to be removed by hand.
class HotkeyGame : public ::testing::Test {
 protected:
  HotkeyGame() {
    dir.write("keys/main.lua", read_fixture("hotkeys/main.lua"));
    dir.write("keys/steps.lua", read_fixture("common/steps.lua"));
  }

  // Starts the same project in the given mode; the step, passed through the environment, selects
  // which scenario the Lua script plays. The call returns once the game has exited or the 60
  // seconds are over, so files are read only afterwards.
  ProcessResult run(const char* mode, const char* step) {
    ProcessOptions o = game_options(dir);
    o.env["POMKI_TEST_TITLE"] = "keys";
    o.env["POMKI_TEST_STEP"] = step;
    o.env["POMKI_TEST_DATA_DIR"] = data_dir().string();
    // Has to stay the parent of data_dir(), or files from write_data() would land where the engine
    // does not look.
    o.env["XDG_DATA_HOME"] = (dir.path() / "data").string();
    o.timeout = std::chrono::seconds(60);
    return run_pomki({mode, "keys"}, o);
  }
  // The project has no configured id, so its directory comes from its name.
  fs::path data_dir() const { return dir.path() / "data" / "com.pomkiengine.keys"; }
  // Call it before run(), since it plants a file for the engine to find. TempDir takes paths
  // relative to its root, so "settings.json" becomes "data/com.pomkiengine.keys/settings.json".
  void write_data(const char* name, const std::string& text) const {
    dir.write(fs::relative(data_dir() / name, dir.path()).string(), text);
  }
  // A run that wrote nothing yields an empty string, so the comparison fails with a readable
  // difference.
  std::string out() const { return fs::exists(dir.path() / "out.txt") ? read_file(dir.path() / "out.txt") : ""; }

  TempDir dir;
};

TEST_F(HotkeyGame, ShiftMMutesAndRestoresBothVolumesAndRemembersThem) {
  auto r = run("run", "mute");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out(),
            "muted:\n{\n  \"fullscreen\": false,\n  \"music_volume\": 0.0,\n  \"sfx_volume\": 0.0\n}\n"
            "restored:\n{\n  \"fullscreen\": false,\n  \"music_volume\": 0.800000011920929,\n"
            "  \"sfx_volume\": 0.800000011920929\n}\n");
  const auto muted = r.err.find("[pomki] music: 0.00, sfx: 0.00\n");
  ASSERT_NE(muted, std::string::npos) << r.err;
  // Searching from the muted message onwards also proves the order of the two.
  EXPECT_NE(r.err.find("[pomki] music: 0.80, sfx: 0.80\n", muted), std::string::npos) << r.err;
}

TEST_F(HotkeyGame, ShiftMTwiceGivesBackThePlayersOwnVolumes) {
  // Two different volumes, neither the default 0.8: restoring the default, or one value for both,
  // would fail. The long decimals expected below are 0.4 and 0.6 widened from 32-bit floats.
  write_data("settings.json", R"({"music_volume": 0.4, "sfx_volume": 0.6})");
  auto r = run("run", "unmute");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out(),
            "muted\nrestored:\n{\n  \"fullscreen\": false,\n  \"music_volume\": 0.4000000059604645,\n"
            "  \"sfx_volume\": 0.6000000238418579\n}\n");
  const auto muted = r.err.find("[pomki] music: 0.00, sfx: 0.00\n");
  ASSERT_NE(muted, std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[pomki] music: 0.40, sfx: 0.60\n", muted), std::string::npos) << r.err;
}

TEST_F(HotkeyGame, ShiftEscapeQuitsInDevOnlyAndEscapeAloneNever) {
  auto dev = run("dev", "quit");
  // The game ended with both keys down: release them on the shared display.
  release_keys("shift+Escape");
  EXPECT_EQ(dev.status, 0) << dev.err;
  EXPECT_EQ(out(), "escape: running\n");

  // Without this, a second run that wrote nothing would be judged by the dev run's output.
  fs::remove(dir.path() / "out.txt");
  auto run_mode = run("run", "quit");
  EXPECT_EQ(run_mode.status, 0) << run_mode.err;
  EXPECT_EQ(out(), "escape: running\nshift+escape: running\n");
}

TEST_F(HotkeyGame, CtrlRResetsOnlyWhenRGoesDownUnderControl) {
  auto r = run("run", "reset");
  ASSERT_EQ(r.status, 0) << r.err;
  // The count starts at 1 for the normal start, so pressing control while r is already down adds
  // nothing and the r press under control adds one.
  EXPECT_EQ(out(), "ctrl while r held: inits 1\nr while ctrl held: inits 2\n");
  const auto reset = r.out.find("[pomki] reset\n");
  ASSERT_NE(reset, std::string::npos) << r.out;
  // Starting one past the first match makes this a check for exactly one reset.
  EXPECT_EQ(r.out.find("[pomki] reset\n", reset + 1), std::string::npos) << r.out;
}

TEST_F(HotkeyGame, ATapOfCapsLockLeavesLettersPlain) {
  auto r = run("run", "caps");
  // Key and layout are put back before the first ASSERT, which leaves the test on failure and
  // would hand a changed keyboard to later tests on the shared display.
  release_keys("Caps_Lock");
  ProcessOptions x;
  x.env = display_env();
  (void)run_process({"/usr/bin/setxkbmap", "-option", ""}, x);  // the game may have ended mapped
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out(),
            "after a tap: inits 1, captures 0\nr with caps lock held: inits 2\n"
            "r with the key mapped to control: inits 3\n");
  EXPECT_EQ(r.out.find("screenshot saved"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("recording started"), std::string::npos) << r.out;
}

TEST_F(HotkeyGame, AltEnterTogglesFullscreenAndWritesWhatWasLoaded) {
  // A legacy "volume", an own "sfx_volume" and an unknown member: the first
  // write widens the 32-bit values and drops what it does not know.
  write_data("settings.json", R"({"volume": 0.3, "sfx_volume": 1, "colour": "blue"})");
  // The old "volume" of 0.3 fills only music_volume, because sfx_volume has its own value of 1.
  // The data directory is gone before the toggle, so saving has to create it again.
  auto r = run("run", "fullscreen");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out(),
            "start 640x360\n"
            "data dir removed: true\n"
            "{\n  \"fullscreen\": true,\n  \"music_volume\": 0.30000001192092896,\n  \"sfx_volume\": 1.0\n}\n"
            "on 1920x1080\n"
            "off 640x360\n");
  EXPECT_EQ(read_file(data_dir() / "settings.json"),
            "{\n  \"fullscreen\": false,\n  \"music_volume\": 0.30000001192092896,\n  \"sfx_volume\": 1.0\n}");
  // No temporary file may stay behind next to the saved settings.
  EXPECT_FALSE(fs::exists(data_dir() / "settings.json.tmp"));

  // Remembered: the next start is fullscreen before its first frame.
  write_data("settings.json", R"({"fullscreen": true})");
  fs::remove(dir.path() / "out.txt");
  auto again = run("run", "start");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(out(), "start 1920x1080\n");
}

TEST_F(HotkeyGame, ADamagedSettingsFileIsReportedAndLeftAlone) {
  // Cut off in the middle of "true", so the parser fails and the game starts windowed at 640x360.
  const std::string damaged = "{\"fullscreen\": tru";
  write_data("settings.json", damaged);
  auto r = run("run", "start");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out(), "start 640x360\n");
  EXPECT_NE(r.err.find("[pomki] settings: parse error: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; using defaults\n"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(data_dir() / "settings.json"), damaged);
}

TEST_F(HotkeyGame, TheStoredKeymapDrivesTheActions) {
  struct Case {
    const char* file;
    const char* want;
    // Null means that stderr must not mention the keymap at all, so the unusable "q" override is
    // ignored silently.
    const char* warning;
  } cases[] = {
      // 'q' is no key name, so LEFT keeps its keys; BTN1 now answers Q only.
      {R"({"overrides": {"btn1": "Q", "LEFT": "q"}})", "q: btn1=true\nz: btn1=false\n", nullptr},
      {R"({"overrides": {"BTN1": "Q")", "q: btn1=false\nz: btn1=true\n", "[pomki] keymap: parse error: "},
  };
  for (const Case& c : cases) {
    write_data("keymap.json", c.file);
    // Removing a missing file is no error, so the first pass needs no special case.
    fs::remove(dir.path() / "out.txt");
    auto r = run("run", "keys");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(out(), c.want) << c.file;
    if (c.warning) EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    else EXPECT_EQ(r.err.find("keymap"), std::string::npos) << r.err;
    // The engine must leave the player's file byte for byte as it was, whether it parsed or not.
    EXPECT_EQ(read_file(data_dir() / "keymap.json"), c.file);
  }
}

TEST_F(HotkeyGame, RemappedKeysShowTheirOwnLabels) {
  write_data("keymap.json", R"({"overrides": {"BTN1": "Space", "BTN2": "Comma", "BTN3": "Tab", "LEFT": "Q"}})");
  auto r = run("run", "labels");
  ASSERT_EQ(r.status, 0) << r.err;
  // Comma is shown as its character, while Space and Tab keep their names.
  EXPECT_EQ(out(), "LEFT: Q\nBTN1: Space\nBTN2: ,\nBTN3: Tab\n");
}

}  // namespace

// Games with sfx/ and music/ folders run by the real executable, with sound
// going to ALSA's null device.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/display.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;

namespace {

// A project with two good sounds' worth of files, a sound and a track that
// cannot be decoded, and the reporting game.
void write_project(const TempDir& dir) {
  dir.write("game/main.lua", read_fixture("sound/game/main.lua"));
  dir.write("game/sfx/jump.wav", read_fixture("sound/sfx/jump.wav"));
  dir.write("game/sfx/broken.wav", read_fixture("sound/broken/text.wav"));
  dir.write("game/music/theme.wav", read_fixture("sound/music/theme.wav"));
  dir.write("game/music/lossless.flac", read_fixture("sound/music/blip.wav"));
}

ProcessOptions options(const TempDir& dir) {
  ProcessOptions o = game_options(dir);
  o.cwd = dir.path() / "game";
  o.timeout = std::chrono::seconds(30);
  return o;
}

const char* kSeen =
    "sfx.play can only be called from _init, _update or _draw|"
    "music.loop can only be called from _init, _update or _draw|true|function|"
    "false bad argument #1 to 'music.play' (string expected, got number)|nil";

TEST(SoundGame, PlaysWhatDecodesAndReportsTheRest) {
  TempDir dir;
  write_project(dir);
  auto r = run_pomki({"run", "."}, options(dir));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("[pomki] failed to decode sfx 'broken': Wave data is null. Check provided buffer data"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("[pomki] failed to load music 'lossless.flac': Music's buffer data data is null. Check "
                       "provided buffer data"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("audio init failed"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"), kSeen);
}

TEST(SoundGame, RunsSilentlyWithoutAnAudioDevice) {
  TempDir dir;
  write_project(dir);
  auto conf = dir.write("no-device.conf", "pcm.!default { type hw card 99 }\n");
  auto opts = options(dir);
  opts.env["ALSA_CONFIG_PATH"] = conf.string();
  auto r = run_pomki({"run", "."}, opts);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("[pomki] audio init failed: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("failed to decode sfx"), std::string::npos) << "nothing is loaded without a device";
  EXPECT_EQ(read_file(dir.path() / "out.txt"), kSeen);
}

TEST(SoundGame, DevReloadsChangedSoundsAndMusic) {
  TempDir dir;
  write_project(dir);
  auto opts = options(dir);
  opts.env["POMKI_TEST_RELOAD"] = "1";
  auto r = run_pomki({"dev", "."}, opts);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("[pomki] reloaded sfx (2 sound(s))"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("[pomki] reloaded music (1 track(s))"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"), kSeen);
}

}  // namespace

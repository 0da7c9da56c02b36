// Games with sfx/ and music/ folders run by the real executable, with sound
// going to ALSA's null device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

// One run of sound in a recorded mix: samples between runs of at least
// kGap exact zeros, its loudest sample and how often it crosses zero.
struct Burst {
  std::size_t start = 0, end = 0;
  int peak = 0;
  std::size_t crossings = 0;
  double crossings_per_sample() const { return static_cast<double>(crossings) / static_cast<double>(end - start); }
};

constexpr std::size_t kGap = 64;

std::vector<Burst> bursts(const std::vector<std::int16_t>& s) {
  std::vector<Burst> out;
  std::size_t zeros = kGap;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == 0) {
      ++zeros;
      continue;
    }
    if (zeros >= kGap || out.empty()) out.push_back(Burst{i, i + 1, 0, 0});
    Burst& b = out.back();
    b.end = i + 1;
    b.peak = std::max(b.peak, std::abs(static_cast<int>(s[i])));
    if (i > 0 && (s[i - 1] < 0) != (s[i] < 0)) ++b.crossings;
    zeros = 0;
  }
  return out;
}

// The engine's mix, recorded by ALSA's file plugin as 16-bit mono at 8 kHz
// (the null device under it has no clock: samples come as fast as the mixer
// makes them, so only their order and levels mean anything, not their timing).
TEST(SoundGame, PlaysStopsAndFadesAsTheGameSeesItAndTheMixRecordsIt) {
  TempDir dir;
  for (const char* f : {"main.lua", "sfx/tone.wav", "music/loud.wav", "music/soft.wav"})
    dir.write(std::string("game/") + f, read_fixture(std::string("sound/shape/") + f));
  const auto raw = dir.path() / "mix.raw";
  auto conf = dir.write("tap.conf", "pcm.!default { type plug slave { pcm \"tap\" format S16_LE channels 1 rate 8000 } }\n"
                                    "pcm.tap { type file slave.pcm { type null } file \"" + raw.string() +
                                        "\" format \"raw\" }\n");
  auto opts = options(dir);
  opts.env["ALSA_CONFIG_PATH"] = conf.string();
  auto r = run_pomki({"run", "."}, opts);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"),
            "tone handle integer\n"
            "tone playing true\n"
            "music before nil\n"
            "tone still looping true\n"
            "tone after stop false\n"
            "music loud\n"
            "fading to soft\n"
            "faded to soft\n"
            "music after stop nil\n");

  const std::string bytes = read_file(raw);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  const std::vector<Burst> all = bursts(samples);
  ASSERT_FALSE(all.empty()) << bytes.size() << " bytes recorded";
  // The tone (735 Hz) crosses zero about 0.18 times a sample at 8 kHz, the tracks (441 Hz) about 0.11.
  std::vector<Burst> tone, music;
  for (const Burst& b : all) {
    if (b.end - b.start < 200) continue;  // too short to tell
    (b.crossings_per_sample() > 0.145 ? tone : music).push_back(b);
  }
  ASSERT_FALSE(tone.empty());
  ASSERT_GE(music.size(), 6u);
  // Stopped, the looping tone never comes back: silence, then only music.
  EXPECT_LT(tone.back().end, music.front().start);
  const double n = static_cast<double>(samples.size());
  EXPECT_GT(static_cast<double>(music.front().start - tone.back().end) / n, 0.05) << "the silence after sfx.stop";
  // Stopped, the music leaves silence to the end.
  EXPECT_GT(static_cast<double>(samples.size() - all.back().end) / n, 0.05) << "the silence after music.stop";
  // Across the fade the level falls to the soft track's tenth.
  auto mean_peak = [](auto first, auto last) {
    double sum = 0;
    for (auto it = first; it != last; ++it) sum += it->peak;
    return sum / static_cast<double>(last - first);
  };
  const double loud = mean_peak(music.begin(), music.begin() + 3);
  const double soft = mean_peak(music.end() - 3, music.end());
  EXPECT_GT(loud, 4 * soft) << "loud " << loud << ", soft " << soft;
  EXPECT_GT(soft, 0);
}

}  // namespace

// What a user sees on the console while a game runs: the engine's own lines
// only, whatever the libraries underneath have to say, and a console that
// goes away never ends the game.
#include <gtest/gtest.h>

#include "support/game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;

namespace {

// The prefixes of raylib's own log lines and of ALSA's error printing.
void expect_no_library_lines(const std::string& stream) {
  for (const char* prefix : {"INFO:", "WARNING:", "ERROR:", "ALSA lib"})
    EXPECT_EQ(stream.find(prefix), std::string::npos) << prefix << " in:\n" << stream;
}

constexpr const char* kTenFrames =
    "local frames = 0\n"
    "function _draw()\n"
    "  frames += 1\n"
    "  if frames == 10 then os.exit(0) end\n"
    "end\n";

TEST(Console, WithoutASoundDeviceTheAudioLineStandsAlone) {
  TempDir dir;
  dir.write("g/main.lua", kTenFrames);
  // An ALSA default that names a card this machine does not have.
  const auto conf = dir.write("no-device.conf", "pcm.!default { type hw card 42 }\n");
  ProcessOptions o = game_options(dir);
  o.env["ALSA_CONFIG_PATH"] = conf.string();
  auto r = run_pomki({"run", "g"}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  expect_no_library_lines(r.out);
  expect_no_library_lines(r.err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("[pomki] audio init failed: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST(Console, LibraryWarningsBecomeOneEngineLine) {
  TempDir dir;
  // A sprite sheet that is no image: raylib warns and the engine reports it;
  // the user sees the engine's one line.
  dir.write("g/main.lua", kTenFrames);
  dir.write("g/sprites.png", "not a picture");
  auto r = run_pomki({"run", "g"}, game_options(dir));
  EXPECT_EQ(r.status, 0) << r.err;
  expect_no_library_lines(r.out);
  expect_no_library_lines(r.err);
  EXPECT_EQ(r.err, "[pomki] failed to decode sprites.png: not a PNG image (no PNG signature)\n");
}

TEST(Console, AGameKeepsRunningAfterItsConsoleIsClosed) {
  TempDir dir;
  // Every frame prints on both streams and raises a new error, into pipes
  // nobody reads; the game ends itself with its own status.
  dir.write("g/main.lua",
            "local frames = 0\n"
            "function _update()\n"
            "  frames += 1\n"
            "  print('frame ' .. frames)\n"
            "  io.stderr:write('still here\\n')\n"
            "  if frames == 30 then os.exit(7) end\n"
            "  error('boom ' .. frames)\n"
            "end\n");
  ProcessOptions o = game_options(dir);
  o.output_closed = true;
  o.timeout = std::chrono::seconds(30);
  auto r = run_pomki({"run", "g"}, o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 7);  // 141 would be the end by SIGPIPE
}

}  // namespace

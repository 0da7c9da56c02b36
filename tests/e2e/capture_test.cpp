// Screenshots and recordings as a player makes them: X key events into a real
// window under Xvfb, the files in captures/ of the working directory read by
// other programs (a Python reader of the GIF blocks, ImageMagick).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "gfx/palette.hpp"
#include "support/display.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/gif_reader.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/window.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder with the fixture game in cap/. A test names a step, run passes it
// to the game through the environment, and the results are then read from the process output,
// out.txt and captures/.
class CaptureGame : public ::testing::Test {
 protected:
  CaptureGame() {
    dir.write("cap/main.lua", read_fixture("capture/main.lua"));
    dir.write("cap/steps.lua", read_fixture("common/steps.lua"));
  }

  ProcessResult run(const char* mode, const char* step) {
    ProcessOptions o = game_options(dir);
    o.env["POMKI_TEST_TITLE"] = "cap";
    o.env["POMKI_TEST_STEP"] = step;
    // Keeps the game's data inside the temporary folder, so runs neither see nor change the user's
    // own.
    o.env["XDG_DATA_HOME"] = (dir.path() / "data").string();
    o.timeout = std::chrono::seconds(60);
    return run_pomki({mode, "cap"}, o);
  }
  // Checks for the file first, so that a game which wrote none can still be reported by the test's
  // own assertions.
  std::string out() const { return fs::exists(dir.path() / "out.txt") ? read_file(dir.path() / "out.txt") : ""; }
  fs::path captures() const { return dir.path() / "captures"; }
  std::vector<fs::path> files(const std::string& ext) const {
    // Directory iteration has no set order; the set sorts the paths, so results are the same on
    // every run. A missing captures folder gives an empty list.
    std::set<fs::path> found;
    if (fs::is_directory(captures()))
      for (const auto& e : fs::directory_iterator(captures()))
        if (e.path().extension() == ext) found.insert(e.path());
    return {found.begin(), found.end()};
  }

  TempDir dir;
};

// The fixture's scene at 640×360: 20-pixel stripes of colours 0..15 doubled
// to 40, and the red game pixel at (0, 0) as a 2×2 block.
void expect_scene(const Pixels& p, const std::string& what) {
  ASSERT_EQ(p.width, 640) << what;
  ASSERT_EQ(p.height, 360) << what;
  // A sparse grid is enough for the stripes: each is 40 pixels wide, so steps of 3 hit it at least
  // 13 times. At x = 639 the colour index is 639 / 40 = 15, the last one.
  for (int y = 0; y < 360; y += 7)
    for (int x = 0; x < 640; x += 3) {
      const Color want = (x < 2 && y < 2) ? palette::color(8) : palette::color(x / 40);
      // ASSERT stops at the first wrong pixel instead of printing thousands, but it leaves only
      // this helper, not the test that called it.
      ASSERT_TRUE(same(p.at(x, y), want)) << what << " at " << x << "," << y << ": " << str(p.at(x, y));
    }
  // The grid above meets the red block only at (0, 0), as its next samples are at x = 3 and y = 7.
  // This checks the block's edges pixel by pixel: (1, 1) is red, (2, 2) already belongs to stripe
  // 0.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_TRUE(same(p.at(x, y), (x < 2 && y < 2) ? palette::color(8) : palette::color(0))) << what << x << y;
}

void expect_gif(const fs::path& gif, std::size_t frames) {
  const auto g = gif_blocks(gif);
  ASSERT_FALSE(g.is_null());
  EXPECT_EQ(g["version"], "GIF89a");
  EXPECT_EQ(g["screen"], nlohmann::json::array({640, 360}));
  EXPECT_EQ(g["global_table"].size(), 16u);
  // A loop count of 0 makes a GIF repeat without end.
  EXPECT_EQ(g["applications"][0]["loop_count"], 0);
  EXPECT_EQ(g["trailer"], true);
  ASSERT_EQ(g["frames"].size(), frames);
  // Delays are in hundredths of a second.
  for (const auto& f : g["frames"]) EXPECT_GE(f["control"]["delay"].get<int>(), 2);
}

TEST_F(CaptureGame, ScreenshotsAndRecordingsLandInCapturesAsTheGameShowsThem) {
  auto r = run("run", "capture");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out(), "exit while recording\n") << r.err;

  const std::string stamp = "cap-[0-9]{8}-[0-9]{6}";
  // The optional number before the extension allows for several files that share one second's time
  // stamp. Group 1 is the whole path.
  const std::regex shot("\\[pomki\\] screenshot saved: (" + captures().string() + "/" + stamp + "(-[0-9]+)?\\.png)\n");
  std::vector<std::string> shots;
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), shot), end; it != end; ++it) shots.push_back((*it)[1]);
  ASSERT_EQ(shots.size(), 3u) << r.out;
  std::smatch m;
  // Groups 1 and 2 are the first recording's path when started and when saved, 3 is its frame
  // count and 4 the path of the second recording. The (?:.*\n)* parts let other console lines
  // stand between these messages.
  const std::regex saved("\\[pomki\\] recording started: (\\S+\\.gif)\n(?:.*\n)*\\[pomki\\] recording saved: (\\S+) "
                         "\\(([0-9]+) frame\\(s\\)\\)\n(?:.*\n)*\\[pomki\\] recording started: (\\S+\\.gif)\n");
  ASSERT_TRUE(std::regex_search(r.out, m, saved)) << r.out;
  EXPECT_EQ(m[1], m[2]);
  EXPECT_NE(m[1], m[4]);
  // No saved message may follow the second start, because the game exits while that recording is
  // running. Its file is still checked below.
  EXPECT_EQ(r.out.find("recording saved", m.position(4)), std::string::npos) << r.out;
  EXPECT_EQ(fs::path(m[1].str()).parent_path(), captures());

  // The first recording as saved, and the second one the game exited during.
  const std::size_t frames = std::stoul(m[3]);
  EXPECT_GE(frames, 10u);
  expect_gif(m[1].str(), frames);
  // A second reader must find the same number of frames as the console message and the block
  // reader.
  EXPECT_EQ(image_count(m[1].str()), static_cast<int>(frames));
  expect_scene(decode_image(m[1].str(), 0), "first GIF frame");
  expect_scene(decode_image(m[1].str(), static_cast<int>(frames) - 1), "last GIF frame");
  const auto second = gif_blocks(m[4].str());
  ASSERT_FALSE(second.is_null());
  EXPECT_GE(second["frames"].size(), 1u);
  // The expected count comes from the file itself, so this call checks the header, trailer and
  // delays, not how many frames there are.
  expect_gif(m[4].str(), second["frames"].size());
  EXPECT_EQ(files(".gif").size(), 2u);

  // Every screenshot, the one taken while recording too, shows the game only.
  for (const auto& s : shots) expect_scene(decode_image(s), s);

  // The REC mark is over the window while recording, and gone after.
  const Pixels during = decode_image(dir.path() / "window_recording.png");
  const Pixels after = decode_image(dir.path() / "window_after.png");
  ASSERT_EQ(during.width, 640);
  ASSERT_EQ(after.width, 640);
  // (220, 60, 60) at some alpha over the peach stripe (255, 204, 170).
  const Color dot = during.at(640 - 20, 20);
  // Solves the blend for alpha in each channel: 144 is 204 - 60 and 110 is 170 - 60. At alpha 0.5
  // green would be 132 and blue 115, and both quotients 0.5. Channels that agree show that the
  // mark's colour was mixed in, not some other one.
  const double a_g = (204 - dot.g) / 144.0, a_b = (170 - dot.b) / 110.0;
  EXPECT_GT(a_g, 0.15) << str(dot);
  EXPECT_NEAR(a_g, a_b, 0.05) << str(dot);
  // Red spans only 255 - 220 = 35 steps, so rounding by one step already shifts the quotient by
  // about 0.03; hence the wider tolerance.
  EXPECT_NEAR((255 - dot.r) / 35.0, a_g, 0.1) << str(dot);
  EXPECT_TRUE(same(after.at(640 - 20, 20), palette::color(15))) << str(after.at(640 - 20, 20));
}

// A 60 fps game: the file plays as long as the game ran while recording,
// with no delay a browser would stretch (under 2/100 s).
TEST_F(CaptureGame, ARecordingPlaysAsLongAsItWasRecorded) {
  auto r = run("run", "duration");
  ASSERT_EQ(r.status, 0) << r.err;
  double recorded = 0;
  ASSERT_EQ(std::sscanf(out().c_str(), "recorded %lf s", &recorded), 1) << out();
  ASSERT_GT(recorded, 1.5) << out();
  const auto gifs = files(".gif");
  ASSERT_EQ(gifs.size(), 1u);
  const auto g = gif_blocks(gifs[0]);
  ASSERT_FALSE(g.is_null());
  for (const auto& f : g["frames"]) EXPECT_GE(f["control"]["delay"].get<int>(), 2);
  // A frame at 60 fps lasts about 1.67 hundredths of a second, which no whole delay can express,
  // so only the total is compared. For a recording of 2 s the tolerance is 0.04 + 0.02 = 0.06 s.
  EXPECT_NEAR(played_centiseconds(g) / 100.0, recorded, recorded * 0.02 + 0.02) << g["frames"].size() << " frames";
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\\(([0-9]+) frame\\(s\\)\\)"))) << r.out;
  EXPECT_EQ(std::stoul(m[1]), g["frames"].size());
}

TEST_F(CaptureGame, QuittingWhileRecordingFinishesTheFile) {
  auto r = run("dev", "quit");
  // Comes before the first ASSERT, which on failure would leave the test and skip the release.
  release_keys("shift+Escape");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out(), "");
  EXPECT_NE(r.out.find("[pomki] recording started: "), std::string::npos) << r.out;
  // Quitting completes the file without a saved message, so the frame count has to come from the
  // GIF itself.
  EXPECT_EQ(r.out.find("recording saved"), std::string::npos) << r.out;
  const auto gifs = files(".gif");
  ASSERT_EQ(gifs.size(), 1u);
  const auto g = gif_blocks(gifs[0]);
  ASSERT_FALSE(g.is_null());
  EXPECT_GE(g["frames"].size(), 8u);
  expect_gif(gifs[0], g["frames"].size());
  expect_scene(decode_image(gifs[0], static_cast<int>(g["frames"].size()) - 1), "last frame");
}

TEST_F(CaptureGame, ACapturesPathThatCannotBeWrittenIsReportedAndTheGameGoesOn) {
  // A regular file under the folder's name makes creating the folder fail, for the screenshot and
  // the recorder alike.
  dir.write("captures", "not a folder");
  auto r = run("run", "blocked");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out(), "running\n");
  const std::string cause = "creating " + captures().string() + ": ";
  EXPECT_NE(r.err.find("[pomki] screenshot failed: " + cause), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[pomki] recorder toggle failed: " + cause), std::string::npos) << r.err;
  // The file in the way must be neither replaced nor written to.
  EXPECT_EQ(read_file(captures()), "not a folder");
}

}  // namespace

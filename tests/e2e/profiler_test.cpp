// The frame profiler as an author meets it: F3 in a real window under Xvfb,
// the window photographed by the game itself before and after, and a
// screenshot of the game taken while it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

class ProfilerGame : public ::testing::Test {
 protected:
  ProfilerGame() {
    dir.write("prof/main.lua", read_fixture("profiler/main.lua"));
    dir.write("prof/steps.lua", read_fixture("common/steps.lua"));
  }
  ProcessResult run(const char* mode) {
    ProcessOptions o = game_options(dir);
    o.env["POMKI_TEST_TITLE"] = "prof";
    o.env["XDG_DATA_HOME"] = (dir.path() / "data").string();
    o.timeout = std::chrono::seconds(60);
    return run_pomki({mode, "prof"}, o);
  }
  std::string out() const { return fs::exists(dir.path() / "out.txt") ? read_file(dir.path() / "out.txt") : ""; }
  fs::path capture() const {
    for (const auto& e : fs::directory_iterator(dir.path() / "captures")) return e.path();
    return {};
  }

  TempDir dir;
};

// Pixels of one exact colour in the window's top-left, where the panel goes.
int count_in_panel(const Pixels& p, Color c) {
  int n = 0;
  for (int y = 0; y < std::min(p.height, 260); ++y)
    for (int x = 0; x < std::min(p.width, 500); ++x)
      if (same(p.at(x, y), c)) ++n;
  return n;
}

constexpr Color kBudgetLine{255, 0, 77, 255};
constexpr Color kUpdateBars{0, 228, 54, 255};
constexpr Color kPresentBars{194, 195, 199, 255};
constexpr Color kDarkBlue{29, 43, 83, 255};

TEST_F(ProfilerGame, F3InDevShowsTheGraphOverTheWindowButNeverInCaptures) {
  auto r = run("dev");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out(), "f3 reached the game: true\n");
  const Pixels before = decode_image(dir.path() / "before.png");
  const Pixels shown = decode_image(dir.path() / "shown.png");
  EXPECT_EQ(count_in_panel(before, kBudgetLine), 0);
  EXPECT_EQ(count_in_panel(before, kPresentBars), 0);
  // The budget line spans the graph; frames have stacked bars under it.
  EXPECT_GE(count_in_panel(shown, kBudgetLine), 400);
  EXPECT_GT(count_in_panel(shown, kPresentBars), 1000);
  EXPECT_GT(count_in_panel(shown, kUpdateBars), 50);
  // The game's own picture is the render target alone.
  const Pixels shot = decode_image(capture());
  for (int y = 0; y < shot.height; y += 5)
    for (int x = 0; x < shot.width; x += 5) ASSERT_TRUE(same(shot.at(x, y), kDarkBlue)) << x << "," << y;
}

TEST_F(ProfilerGame, InRunF3IsTheGamesAndShowsNothing) {
  auto r = run("run");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out(), "f3 reached the game: true\n");
  const Pixels shown = decode_image(dir.path() / "shown.png");
  EXPECT_EQ(count_in_panel(shown, kBudgetLine), 0);
  EXPECT_EQ(count_in_panel(shown, kPresentBars), 0);
}

}  // namespace

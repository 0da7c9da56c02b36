// Post-process shaders in a real window under Xvfb, read back from the
// window's own pixels: the game photographs its window as it runs.
#include <gtest/gtest.h>
#include <raylib.h>

#include <filesystem>
#include <string>

#include "support/display.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const std::string TESTPACK = std::string(POMKI_TEST_TOOLS) + "/pomki_testpack";

// COLOR_WHITE (255, 241, 232) through the tint shader.
const Color kRed{255, 0, 0, 255};    // tint (1, 0, 0)
const Color kBlue{0, 0, 232, 255};   // tint (0, 0, 1), or (1, 0, 0) reversed

std::string str(Color c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// The colour at the centre of a photograph of the 640 by 360 window, or what
// is wrong with the photograph.
std::string centre_of(const fs::path& png) {
  if (!fs::exists(png)) return "no photograph " + png.filename().string();
  SetTraceLogLevel(LOG_WARNING);
  Image img = LoadImage(png.string().c_str());
  std::string out = img.width == 640 && img.height == 360 ? str(GetImageColor(img, 320, 180))
                                                          : "size " + std::to_string(img.width) + "x" +
                                                                std::to_string(img.height);
  UnloadImage(img);
  return out;
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

ProcessOptions plan(const TempDir& dir, const char* name, const char* title) {
  ProcessOptions o = game_options(dir);
  o.env["POMKI_TEST_PLAN"] = name;
  o.env["POMKI_TEST_TITLE"] = title;
  return o;
}

TEST(Shader, TintsTheWindowAndAUniformChangesTheTint) {
  TempDir dir;
  fs::copy(fixture_path("shader/tint"), dir.path() / "tinted", fs::copy_options::recursive);
  auto r = run_pomki({"run", "tinted"}, plan(dir, "uniform", "shader uniform"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(centre_of(dir.path() / "shots/red.png"), str(kRed));
  EXPECT_EQ(centre_of(dir.path() / "shots/blue.png"), str(kBlue));
  EXPECT_EQ(r.err.find("[pomki]"), std::string::npos) << r.err;
}

TEST(Shader, DevRebuildsOnSaveKeepingUniformsAndABrokenSaveKeepsThePreviousTint) {
  struct Case {
    const char* mode;
    Color reloaded, broken;
    int reload_lines, failure_lines;
  } cases[] = {
      {"dev", kBlue, kBlue, 1, 1},  // the tint is never sent again: the rebuilt shader got it from the cache
      {"run", kRed, kRed, 0, 0},    // files are never reloaded outside dev
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::copy(fixture_path("shader/tint"), dir.path() / "game", fs::copy_options::recursive);
    auto opts = plan(dir, "edit", (std::string("shader edit ") + c.mode).c_str());
    opts.env["POMKI_TEST_SHADER"] = (dir.path() / "game/shaders/tint.fs").string();
    opts.env["POMKI_TEST_EDITS"] = fixture_path("shader").string();
    auto r = run_pomki({c.mode, "game"}, opts);
    ASSERT_EQ(r.status, 0) << c.mode << ": " << r.err;
    EXPECT_EQ(centre_of(dir.path() / "shots/red.png"), str(kRed)) << c.mode;
    EXPECT_EQ(centre_of(dir.path() / "shots/reloaded.png"), str(c.reloaded)) << c.mode;
    EXPECT_EQ(centre_of(dir.path() / "shots/broken.png"), str(c.broken)) << c.mode;
    EXPECT_EQ(count(r.out, "[pomki] reloaded shader\n"), c.reload_lines) << c.mode << ": " << r.out;
    // Reported once for the one broken save, not once per frame.
    EXPECT_EQ(count(r.err, "[pomki] shader 'tint': compile/link failed (see GL log above)\n"), c.failure_lines)
        << c.mode << ": " << r.err;
  }
}

TEST(Shader, ABundleCarriesItsShaders) {
  TempDir dir;
  auto packed =
      run_process({TESTPACK, "bundle", fixture_path("shader/tint").string(), (dir.path() / "tint.pomki").string()});
  ASSERT_EQ(packed.status, 0) << packed.err;
  auto r = run_pomki({"run", "tint.pomki"}, plan(dir, "uniform", "shader bundle"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(centre_of(dir.path() / "shots/red.png"), str(kRed));
  EXPECT_EQ(centre_of(dir.path() / "shots/blue.png"), str(kBlue));
  EXPECT_EQ(r.err.find("[pomki]"), std::string::npos) << r.err;
}

}  // namespace

// The drawing API as a game sees it, in a real window under Xvfb.
#include <gtest/gtest.h>
#include <raylib.h>

#include <filesystem>
#include <map>
#include <string>

#include "gfx/font.hpp"

#include "support/display.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// A photograph of the game's window, as loaded pixels.
struct Photo {
  explicit Photo(const fs::path& p) : img(LoadImage(p.string().c_str())) {}
  ~Photo() { UnloadImage(img); }
  Photo(const Photo&) = delete;
  Photo& operator=(const Photo&) = delete;
  Image img;
};

// Pixels of the rectangle (window pixels) that differ between a and b.
int differences(const Photo& a, const Photo& b, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const Color p = GetImageColor(a.img, x, y), q = GetImageColor(b.img, x, y);
      n += p.r != q.r || p.g != q.g || p.b != q.b;
    }
  return n;
}

TEST(Drawing, FunctionsLiveOnlyInTheDrawScopeAndCheckTheirArguments) {
  TempDir dir;
  ProcessOptions opts = game_options(dir);
  auto r = run_pomki({"run", fixture_path("drawing/scopes").string()}, opts);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"),
            "top: line 12: gfx.rect can only be called from _draw, measure 0x0\n"
            "init: 18x12 52x12\n"
            "draw: ok\n"
            "draw: bad argument #5 to 'gfx.rect' (number expected, got nil)\n"
            "draw: bad argument #4 to 'gfx.spr_ex' (boolean expected, got number)\n"
            "draw: bad argument #1 to 'gfx.text' (string expected, got number)\n"
            "draw: ok ok\n"
            "draw: ok\n"
            "update: gfx.rect can only be called from _draw\n"
            "saved: gfx.pixel can only be called from _draw\n");
  // Nothing of this is an error of the game.
  EXPECT_EQ(r.err.find("[pomki]"), std::string::npos) << r.err;
}

// The session takes a game's camera, clip, palette swap and canvas off
// after _draw: what the engine draws over the game is neither moved, cut,
// recoloured nor sent into the canvas.
TEST(Drawing, WhatAGameLeftSetDoesNotReachTheOverlays) {
  TempDir dirs[2];  // one per mode, with its photographs
  std::map<std::string, fs::path> shots;
  for (int i = 0; i < 2; ++i) {
    const char* mode = i == 0 ? "0" : "1";
    TempDir& dir = dirs[i];
    dir.write("overlays/main.lua", read_fixture("drawing/overlays/main.lua"));
    dir.write("overlays/steps.lua", read_fixture("common/steps.lua"));
    ProcessOptions o = game_options(dir);
    o.env["POMKI_TEST_TITLE"] = "overlays";
    o.env["POMKI_TEST_VIEW"] = mode;
    o.env["POMKI_TEST_SHOTS"] = dir.path().string();
    o.timeout = std::chrono::seconds(60);
    auto r = run_pomki({"run", "overlays"}, o);
    release_keys("Escape");
    release_keys("grave");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = fs::exists(dir.path() / "out.txt") ? read_file(dir.path() / "out.txt") : "";
    EXPECT_EQ(out, "") << "mode " << mode;
    shots[mode] = dir.path();
  }
  for (const char* name : {"fps.png", "pause.png", "error.png"}) {
    const Photo plain(shots["0"] / name), set(shots["1"] / name);
    ASSERT_EQ(plain.img.width, 640) << name;
    ASSERT_EQ(set.img.width, plain.img.width) << name;
    ASSERT_EQ(set.img.height, plain.img.height) << name;
    if (std::string(name) == "fps.png") {
      // The number changes from run to run; "FPS:" does not. Drawn at twice the size in the window.
      const int w = 2 * font::measure_text("FPS:").w, h = 2 * font::BASE_SIZE;
      const Photo& p = plain;
      int ink = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const Color c = GetImageColor(p.img, x, y);
          ink += !(c.r == 29 && c.g == 43 && c.b == 83);  // not the game's dark blue
        }
      EXPECT_GT(ink, 20) << "the FPS counter was not shown";
      EXPECT_EQ(differences(plain, set, 0, 0, w, h), 0) << name;
      EXPECT_EQ(differences(plain, set, 0, h, 640, 360 - h), 0) << name << ": below the counter";
    } else if (std::string(name) == "pause.png") {
      // The menu's marker sways with time (game x 20 to 27): the rest must match.
      EXPECT_EQ(differences(plain, set, 0, 0, 38, 360), 0) << name;
      EXPECT_EQ(differences(plain, set, 58, 0, 640 - 58, 360), 0) << name;
    } else {
      EXPECT_EQ(differences(plain, set, 0, 0, 640, 360), 0) << name;
    }
  }
}

}  // namespace

// Screenshots and recordings of a real render target on the test display.
#include <gtest/gtest.h>
#include <raylib.h>

#include <filesystem>

#include "capture/recorder.hpp"
#include "capture/screenshot.hpp"
#include "support/gif_reader.hpp"
#include "support/render_fixture.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;
using render_fixture::GfxRender;
namespace fs = std::filesystem;

namespace {

constexpr Color kTie{62, 65, 81, 255};  // equally far from dark blue (1) and dark gray (5)

class CaptureRender : public GfxRender {
 protected:
  // Dark blue ground, a red pixel at the top-left, a green 4×3 block at
  // (10, 5), the tie colour at the bottom-right: the game's coordinates.
  void draw_scene() {
    draw([] {
      ClearBackground(palette::color(1));
      DrawPixel(0, 0, palette::color(8));
      DrawRectangle(10, 5, 4, 3, palette::color(11));
      DrawPixel(63, 63, kTie);
    });
  }
  // The palette index the scene has at game pixel (x, y) once mapped.
  static int scene_index(int x, int y) {
    if (x == 0 && y == 0) return 8;
    if (x >= 10 && x < 14 && y >= 5 && y < 8) return 11;
    return 1;  // the tie goes to the lower index too
  }
  TempDir dir;
};

TEST_F(CaptureRender, ScreenshotIsTwiceTheGameSizeNearestNeighbourAndUpright) {
  draw_scene();
  testing::internal::CaptureStdout();
  auto path = capture::save_screenshot(target_, dir.path() / "captures", "snake", 64, 64);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(path) << path.error().display();
  EXPECT_EQ(out, "[pomki] screenshot saved: " + path->string() + "\n");
  EXPECT_EQ(path->parent_path(), dir.path() / "captures");
  EXPECT_EQ(path->extension(), ".png");
  const Pixels p = decode_image(*path);
  ASSERT_EQ(p.width, 128);
  ASSERT_EQ(p.height, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const Color want = (x >= 126 && y >= 126) ? kTie : palette::color(scene_index(x / 2, y / 2));
      ASSERT_TRUE(same(p.at(x, y), want)) << x << "," << y << ": " << str(p.at(x, y));
    }

  // A second one in the same second gets the next number; a new second none.
  auto second = capture::save_screenshot(target_, dir.path() / "captures", "snake", 64, 64);
  ASSERT_TRUE(second);
  const std::string first_stem = path->stem().string();
  if (second->stem().string().substr(0, first_stem.size()) == first_stem)
    EXPECT_EQ(second->filename(), first_stem + "-1.png");
  else
    EXPECT_EQ(second->stem().string().size(), first_stem.size());
}

TEST_F(CaptureRender, ScreenshotIntoAFolderThatCannotBeMadeWritesNothing) {
  draw_scene();
  dir.write("captures", "a file where the folder should be");
  auto path = capture::save_screenshot(target_, dir.path() / "captures", "snake", 64, 64);
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().display().rfind("creating " + (dir.path() / "captures").string() + ": ", 0), 0u)
      << path.error().display();
  EXPECT_EQ(read_file(dir.path() / "captures"), "a file where the folder should be");
}

TEST_F(CaptureRender, RecordingMapsTheTargetToPaletteBlocksUpright) {
  draw_scene();
  capture::Recorder::Slot slot;
  capture::Recorder::capture(slot, target_, 1.0 / 60);  // not recording: nothing happens
  testing::internal::CaptureStdout();
  ASSERT_TRUE(capture::Recorder::toggle(slot, dir.path() / "captures", "snake", 64, 64));
  for (int k = 0; k < 4; ++k) capture::Recorder::capture(slot, target_, 1.0 / 60);
  auto saved = capture::Recorder::toggle(slot, dir.path() / "captures", "snake", 64, 64);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(saved);
  ASSERT_TRUE(saved->has_value());
  EXPECT_NE(out.find("(4 frame(s))"), std::string::npos) << out;
  EXPECT_EQ(image_count(**saved), 4);
  const Pixels p = decode_image(**saved, 3);
  ASSERT_EQ(p.width, 128);
  ASSERT_EQ(p.height, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      ASSERT_TRUE(same(p.at(x, y), palette::color(scene_index(x / 2, y / 2))))
          << x << "," << y << ": " << str(p.at(x, y));
}

}  // namespace

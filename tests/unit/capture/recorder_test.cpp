// Recordings written from frames handed over as read back, decoded by other
// programs: the block structure, the pixels and what the recorder printed.
#include "capture/recorder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "gfx/palette.hpp"
#include "support/gif_reader.hpp"
#include "support/temp_dir.hpp"
#include "support/window.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using Paint = std::function<Color(int x, int y)>;

// RGBA in read-back order (bottom row first) of a `w` × `h` frame whose pixel
// (x, y), counted from the top, is paint(x, y).
std::vector<std::uint8_t> frame_rgba(int w, int h, const Paint& paint) {
  std::vector<std::uint8_t> out;
  // Rows are appended from h - 1 down to 0 while paint still counts from the top, so the recorder
  // has to turn the picture over for a test to pass.
  for (int row = h - 1; row >= 0; --row)
    for (int x = 0; x < w; ++x) {
      const Color c = paint(x, row);
      out.insert(out.end(), {c.r, c.g, c.b, c.a});
    }
  return out;
}

// One frame, 1/50 s after the previous one: every frame kept, each for 2/100 s.
void add(capture::Recorder& r, const Paint& paint, double dt = 0.02) {
  const auto rgba = frame_rgba(r.width(), r.height(), paint);
  // add_frame takes a count of pixels, not bytes: a 5 × 3 frame has 60 bytes and passes 15.
  r.add_frame(rgba.data(), rgba.size() / 4, dt);
}

// Every source pixel is a 2 by 2 block of the expected palette colour.
void expect_blocks(const Pixels& p, int w, int h, const std::function<int(int, int)>& index, const std::string& what) {
  // The size has to match before any pixel is read. A failed ASSERT leaves only this helper, and
  // the calling test goes on.
  ASSERT_EQ(p.width, 2 * w) << what;
  ASSERT_EQ(p.height, 2 * h) << what;
  for (int y = 0; y < 2 * h; ++y)
    for (int x = 0; x < 2 * w; ++x) {
      // Halving maps each block to one source pixel: (2, 4) and (3, 5) both belong to (1, 2).
      const Color want = palette::color(index(x / 2, y / 2));
      ASSERT_TRUE(same(p.at(x, y), want)) << what << " at " << x << "," << y << ": " << str(p.at(x, y));
    }
}

// Checks the block structure of a finished file whose frames each last 2/100 s. A null value is
// ruled out first, because looking up a missing key in a const json is undefined.
void expect_layout(const nlohmann::json& g, int w, int h, std::size_t frames) {
  ASSERT_FALSE(g.is_null());
  EXPECT_EQ(g["version"], "GIF89a");
  EXPECT_EQ(g["screen"], nlohmann::json::array({2 * w, 2 * h}));
  nlohmann::json table = nlohmann::json::array();
  for (int i = 0; i < 16; ++i) {
    const Color c = palette::color(i);
    table.push_back({c.r, c.g, c.b});
  }
  // The table holds the palette in its own order and no frame brings a local one, so an index
  // means the same colour in each frame.
  EXPECT_EQ(g["global_table"], table);
  ASSERT_EQ(g["applications"].size(), 1u);
  EXPECT_EQ(g["applications"][0]["id"], "NETSCAPE2.0");
  EXPECT_EQ(g["applications"][0]["loop_count"], 0);  // forever
  ASSERT_EQ(g["frames"].size(), frames);
  for (const auto& f : g["frames"]) {
    // Each frame covers the whole screen and has no transparent colour, so nothing of an earlier
    // frame shows through although disposal keeps it.
    EXPECT_EQ(f["pos"], nlohmann::json::array({0, 0}));
    EXPECT_EQ(f["size"], nlohmann::json::array({2 * w, 2 * h}));
    EXPECT_FALSE(f["local_table"]);
    EXPECT_FALSE(f["interlaced"]);
    // Has to be an object before its fields are looked up below.
    ASSERT_TRUE(f["control"].is_object());
    EXPECT_EQ(f["control"]["delay"], 2);
    EXPECT_EQ(f["control"]["disposal"], 1);  // keep
    EXPECT_FALSE(f["control"]["transparency"]);
  }
  EXPECT_EQ(g["trailer"], true);
  EXPECT_EQ(g["bytes_after_trailer"], 0);
}

// GoogleTest builds a new fixture for each test, so every rec.gif lies in a folder of its own.
class RecorderTest : public ::testing::Test {
 protected:
  fs::path gif() const { return dir.path() / "rec.gif"; }
  TempDir dir;
};

TEST_F(RecorderTest, KnownFramesDecodeToTheirPaletteColoursInTwoByTwoBlocks) {
  const int w = 5, h = 3;
  // Frame k: column x, row y shows colour (x + 5y + k) % 16; one pixel is a
  // tie between dark blue and dark gray, one an off-palette grey.
  auto index = [](int k) {
    // The inner lambda copies k, as it outlives the call that made it. In frame 2, pixel (1, 2) is
    // 1 + 10 + 2 = 13. The two special pixels are tested first because the formula does not hold
    // for them.
    return [k](int x, int y) {
      if (x == 4 && y == 2) return 1;
      if (x == 3 && y == 2) return 6;
      return (x + 5 * y + k) % 16;
    };
  };
  {
    auto r = capture::Recorder::start(gif(), w, h);
    ASSERT_TRUE(r) << r.error().display();
    for (int k = 0; k < 3; ++k)
      add(**r, [&](int x, int y) {
        if (x == 4 && y == 2) return Color{62, 65, 81, 255};
        // The alpha of 128 must make no difference: the grey still maps to index 6.
        if (x == 3 && y == 2) return Color{190, 190, 190, 128};
        return palette::color(index(k)(x, y));
      });
    // The file is complete only after stop(), so decoding comes later; the frame count can still
    // be read.
    ASSERT_TRUE((*r)->stop());
    EXPECT_EQ((*r)->frames(), 3u);
  }
  expect_layout(gif_blocks(gif()), w, h, 3);
  EXPECT_EQ(image_count(gif()), 3);
  for (int k = 0; k < 3; ++k) expect_blocks(decode_image(gif(), k), w, h, index(k), "frame " + std::to_string(k));
}

TEST_F(RecorderTest, AHundredFramesPlayForTwoSeconds) {
  {
    auto r = capture::Recorder::start(gif(), 320, 180);
    ASSERT_TRUE(r) << r.error().display();
    // 320 columns give 16 stripes of 20 pixels that move on by one colour a frame. In the last
    // frame, column 40 shows (2 + 99) % 16 = 5.
    for (int k = 0; k < 100; ++k) add(**r, [&](int x, int) { return palette::color((x / 20 + k) % 16); });
    ASSERT_TRUE((*r)->stop());
    EXPECT_EQ((*r)->frames(), 100u);
  }
  const auto g = gif_blocks(gif());
  expect_layout(g, 320, 180, 100);
  EXPECT_EQ(played_centiseconds(g), 200);
  expect_blocks(decode_image(gif(), 99), 320, 180, [](int x, int) { return (x / 20 + 99) % 16; }, "last frame");
}

// A 60 fps game: two seconds are 120 frames of 1.67/100 s, which no GIF delay
// can hold; the file plays those two seconds with 100 frames of 2/100 s.
TEST_F(RecorderTest, SixtyFramesASecondPlayAsLongAsTheyWereRecorded) {
  {
    auto r = capture::Recorder::start(gif(), 16, 8);
    ASSERT_TRUE(r) << r.error().display();
    for (int k = 0; k < 120; ++k) add(**r, [&](int x, int) { return palette::color((x + k) % 16); }, 1.0 / 60);
    ASSERT_TRUE((*r)->stop());
    // Five frames of every six are kept: 120 * 5 / 6 = 100.
    EXPECT_EQ((*r)->frames(), 100u);
  }
  const auto g = gif_blocks(gif());
  expect_layout(g, 16, 8, 100);
  EXPECT_NEAR(played_centiseconds(g), 200, 4);
  EXPECT_EQ(image_count(gif()), 100);
}

TEST_F(RecorderTest, ToggleTwiceStartsAndSavesTheSamePath) {
  // The slot holds the running recorder. toggle starts one when the slot is empty, and otherwise
  // stops it and empties the slot.
  capture::Recorder::Slot slot;
  testing::internal::CaptureStdout();
  auto started = capture::Recorder::toggle(slot, dir.path() / "captures", "snake", 8, 4);
  ASSERT_TRUE(started) << started.error().display();
  // Success has two forms: no path when a recording starts, and the path of the saved file when it
  // ends.
  EXPECT_FALSE(started->has_value());
  ASSERT_TRUE(slot);
  // Copied, because the second toggle empties the slot and the recorder's own path goes with it.
  const fs::path path = slot->path();
  EXPECT_EQ(path.parent_path(), dir.path() / "captures");
  EXPECT_EQ(path.filename().string().rfind("snake-", 0), 0u);
  EXPECT_EQ(path.extension(), ".gif");
  add(*slot, [](int, int) { return palette::color(3); });
  auto saved = capture::Recorder::toggle(slot, dir.path() / "captures", "snake", 8, 4);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(saved) << saved.error().display();
  EXPECT_FALSE(slot);
  ASSERT_TRUE(saved->has_value());
  EXPECT_EQ(**saved, path);
  EXPECT_EQ(out, "[pomki] recording started: " + path.string() + "\n[pomki] recording saved: " + path.string() +
                     " (1 frame(s))\n");
  expect_layout(gif_blocks(path), 8, 4, 1);
}

TEST_F(RecorderTest, AFolderThatCannotBeMadeStartsNoRecording) {
  // A plain file under the folder's name makes creating the folder fail.
  dir.write("captures", "a file where the folder should be");
  capture::Recorder::Slot slot;
  auto r = capture::Recorder::toggle(slot, dir.path() / "captures", "snake", 8, 4);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().display().find("creating " + (dir.path() / "captures").string() + ": "), std::string::npos)
      << r.error().display();
  EXPECT_FALSE(slot);
}

TEST_F(RecorderTest, AFrameOfTheWrongSizeIsReportedAndSkipped) {
  auto r = capture::Recorder::start(gif(), 4, 3);
  ASSERT_TRUE(r);
  // 11 pixels of 4 bytes, one short of the 4 × 3 = 12 the recorder expects.
  const std::vector<std::uint8_t> small(4 * 11, 0);
  testing::internal::CaptureStderr();
  (*r)->add_frame(small.data(), 11, 0.02);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[pomki] recorder: unexpected RT size: got 11, expected 12\n");
  add(**r, [](int, int) { return palette::color(0); });
  ASSERT_TRUE((*r)->stop());
  // The rejected frame is not counted and does not end the recording; the good frame after it is
  // saved.
  EXPECT_EQ((*r)->frames(), 1u);
  expect_layout(gif_blocks(gif()), 4, 3, 1);
}

TEST_F(RecorderTest, AFailedWriteIsReportedAndNotCalledSaved) {
  // Linux lets /dev/full be opened but fails each write to it with "No space left on device", so
  // start succeeds and the error shows only when buffered data is written out.
  auto r = capture::Recorder::start("/dev/full", 64, 64);
  ASSERT_TRUE(r) << r.error().display();
  // Noise, so that the frames overflow the write buffer.
  unsigned seed = 1;
  for (int k = 0; k < 8; ++k)
    add(**r, [&](int, int) {
      // The seed is captured by reference, so it runs on across pixels and frames, wrapping as
      // unsigned numbers may. The colour comes from the higher bits, since the low bits of such a
      // sequence repeat after a few steps.
      seed = seed * 1103515245u + 12345u;
      return palette::color(static_cast<int>((seed >> 16) % 16));
    });
  // Capturing begins after the last frame was handed over, so the expected message has to be
  // printed between here and the end of stop().
  testing::internal::CaptureStderr();
  const Status st = (*r)->stop();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().display(), "writing /dev/full: No space left on device");
  EXPECT_NE(err.find("[pomki] recorder: write_frame failed: writing /dev/full: No space left on device\n"),
            std::string::npos)
      << err;
}

TEST_F(RecorderTest, ReleasedOrEndedByExitTheFileIsComplete) {
  {
    // stop() is not called here: leaving the scope releases the recorder, and that alone has to
    // finish the file.
    auto r = capture::Recorder::start(gif(), 6, 2);
    ASSERT_TRUE(r);
    for (int k = 0; k < 2; ++k) add(**r, [](int x, int) { return palette::color(x); });
  }
  expect_layout(gif_blocks(gif()), 6, 2, 2);

  const fs::path exited = dir.path() / "exit.gif";
  // The block runs in a child process, so its exit does not end the tests. std::exit destroys no
  // local objects, so the recorder's destructor does not run and the file has to be completed
  // during exit itself. Code 3 tells a failed start from a proper end.
  EXPECT_EXIT(
      {
        auto r = capture::Recorder::start(exited, 6, 2);
        if (!r) std::exit(3);
        for (int k = 0; k < 40; ++k) add(**r, [](int x, int) { return palette::color(x); });
        std::exit(0);  // the recorder is never released
      },
      testing::ExitedWithCode(0), "");
  expect_layout(gif_blocks(exited), 6, 2, 40);
  // Frame 39 is the last of the 40, so the frames still pending at exit must have been written
  // too.
  expect_blocks(decode_image(exited, 39), 6, 2, [](int x, int) { return x; }, "last frame");
}

TEST(RecorderPathIsCapped, HugeGamesKeepTheScreenWithinTheFormat) {
  TempDir dir;
  // Doubled, the width would be 80000, but GIF stores sizes in 16 bits, so it is capped at 65535.
  // The height is doubled as usual, from 1 to 2.
  auto r = capture::Recorder::start(dir.path() / "wide.gif", 40000, 1);
  ASSERT_TRUE(r);
  add(**r, [](int x, int) { return palette::color(x % 2); });
  ASSERT_TRUE((*r)->stop());
  const auto g = gif_blocks(dir.path() / "wide.gif");
  ASSERT_FALSE(g.is_null());
  EXPECT_EQ(g["screen"], nlohmann::json::array({65535, 2}));
  // The frame has to be capped like the screen, or it would reach past its edge.
  EXPECT_EQ(g["frames"][0]["size"], nlohmann::json::array({65535, 2}));
}

}  // namespace

// The pause menu as a player meets it: X key events into a real window under
// Xvfb, the files it has the session write in a temporary XDG_DATA_HOME, and
// screenshots of every view read back pixel by pixel.
#include <gtest/gtest.h>
#include <raylib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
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

// A screenshot of the 640 by 360 window of a 320 by 180 game, addressed in game pixels.
class Shot {
 public:
  explicit Shot(const fs::path& p) : img_(LoadImage(p.string().c_str())) {}
  ~Shot() { UnloadImage(img_); }
  Shot(const Shot&) = delete;
  Shot& operator=(const Shot&) = delete;

  bool loaded() const { return img_.width == 640 && img_.height == 360; }
  Color at(int gx, int gy) const { return GetImageColor(img_, gx * 2, gy * 2); }
  bool white(int gx, int gy) const {
    const Color c = at(gx, gy);
    return c.r == 255 && c.g == 241 && c.b == 232;
  }
  // The game's blue under the menu's 80% black.
  bool dark(int gx, int gy) const {
    const Color c = at(gx, gy);
    return c.r < 20 && c.g < 45 && c.b < 60 && c.b > 40;
  }
  // Neither: the key configuration's 25% white over the dark.
  bool tinted(int gx, int gy) const { return !white(gx, gy) && !dark(gx, gy) && at(gx, gy).r > 40; }
  // Leftmost and rightmost columns with a white pixel in the rows y0..y1 between x0 and x1.
  std::optional<std::pair<int, int>> white_span(int x0, int x1, int y0, int y1) const {
    std::optional<std::pair<int, int>> span;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (white(x, y)) span = span ? std::pair{std::min(span->first, x), std::max(span->second, x)} : std::pair{x, x};
    return span;
  }
  bool any_white(int x0, int x1, int y0, int y1) const { return white_span(x0, x1, y0, y1).has_value(); }

 private:
  Image img_;
};

// A text centred on the 320-pixel target at row y sits in [x, x + width).
void expect_centred_text(const Shot& s, int y, const char* what) {
  const int width = font::measure_text(what).w;
  const int x = static_cast<int>(std::round((320 - width) * 0.5));
  const auto span = s.white_span(6, 313, y, y + 10);
  ASSERT_TRUE(span) << what;
  EXPECT_GE(span->first, x) << what;
  EXPECT_LT(span->second, x + width) << what;
  EXPECT_LE(span->first, x + 1) << what;  // glyphs start at their cell's edge or one pixel in
}

void expect_frame(const Shot& s) {
  for (int y : {4, 90, 175}) {
    EXPECT_TRUE(s.white(4, y)) << y;
    EXPECT_TRUE(s.white(315, y)) << y;
  }
  EXPECT_TRUE(s.dark(5, 90));
  EXPECT_TRUE(s.dark(314, 90));
  EXPECT_TRUE(s.white(160, 4));
  EXPECT_TRUE(s.white(160, 175));
  EXPECT_TRUE(s.dark(160, 5));
  EXPECT_TRUE(s.dark(160, 174));
  EXPECT_FALSE(s.white(3, 90));
  EXPECT_FALSE(s.white(316, 90));
}

// The bobbing marker beside the row whose top is `row`, and beside no other.
void expect_marker(const Shot& s, int row, std::initializer_list<int> other_rows) {
  EXPECT_TRUE(s.any_white(20, 27, row + 4, row + 8)) << row;
  for (int r : other_rows) EXPECT_FALSE(s.any_white(19, 28, r + 3, r + 9)) << r;
}

// The volume meter of a row: five 6 by 8 boxes from x0, `filled` of them filled.
void expect_meter(const Shot& s, int x0, int row, int filled) {
  for (int k = 0; k < 5; ++k) {
    const int x = x0 + 8 * k;
    EXPECT_TRUE(s.white(x, row + 2)) << k;
    EXPECT_TRUE(s.white(x + 5, row + 9)) << k;
    EXPECT_EQ(s.white(x + 2, row + 5), k < filled) << k;
    EXPECT_TRUE(s.dark(x + 6, row + 5)) << k;
  }
}

class PauseGame : public ::testing::Test {
 protected:
  PauseGame() {
    dir.write("paused/main.lua", read_fixture("pause/main.lua"));
    dir.write("paused/steps.lua", read_fixture("common/steps.lua"));
  }

  ProcessResult run(const char* step = "tour") {
    fs::create_directories(shots());
    ProcessOptions o = game_options(dir);
    o.env["POMKI_TEST_STEP"] = step;
    o.env["POMKI_TEST_TITLE"] = "paused";
    o.env["POMKI_TEST_DATA_DIR"] = data_dir().string();
    o.env["POMKI_TEST_SHOTS"] = shots().string();
    o.env["XDG_DATA_HOME"] = (dir.path() / "data").string();
    o.timeout = std::chrono::seconds(100);
    ProcessResult r = run_pomki({"run", "paused"}, o);
    // The game quit with U still down on the shared display.
    release_keys("u");
    return r;
  }
  fs::path data_dir() const { return dir.path() / "data" / "com.pomkiengine.paused"; }
  void write_data(const std::string& name, const std::string& text) const {
    dir.write(fs::relative(data_dir() / name, dir.path()).string(), text);
  }
  fs::path shots() const { return dir.path() / "shots"; }
  std::string out() const { return fs::exists(dir.path() / "out.txt") ? read_file(dir.path() / "out.txt") : ""; }
  // With POMKI_TEST_PNG_DIR set, the screenshots are kept there to look at.
  void keep_shots() const {
    const char* keep = std::getenv("POMKI_TEST_PNG_DIR");
    if (!keep) return;
    fs::create_directories(keep);
    for (const auto& e : fs::directory_iterator(shots()))
      fs::copy_file(e.path(), fs::path(keep) / ("pause_" + e.path().filename().string()),
                    fs::copy_options::overwrite_existing);
  }

  TempDir dir;
};

TEST_F(PauseGame, APlayerPausesSetsTheMusicRemapsClearsTheSaveAndQuits) {
  auto r = run();
  keep_shots();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out(),
            "running: true\n"
            "paused\n"
            "music 0.6\n"
            "settings:\n{\n  \"fullscreen\": false,\n  \"music_volume\": 0.4000000059604645,\n"
            "  \"sfx_volume\": 0.800000011920929\n}\n"
            "keymap:\n{\n  \"overrides\": {\n    \"BTN1\": \"U\",\n    \"BTN2\": \"I\",\n    \"BTN3\": \"O\",\n"
            "    \"DOWN\": \"Y\",\n    \"LEFT\": \"Q\",\n    \"RIGHT\": \"E\",\n    \"UP\": \"T\"\n  }\n}\n"
            "save cleared\n"
            "updates while paused: 0\n");
  EXPECT_NE(r.out.find("[pomki] save data cleared\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("failed"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(data_dir() / "save.json"));
  EXPECT_FALSE(fs::exists(data_dir() / "keymap.json.tmp"));

  {
    SCOPED_TRACE("main view");
    Shot s(shots() / "main.png");
    ASSERT_TRUE(s.loaded());
    expect_frame(s);
    expect_centred_text(s, 16, "PAUSED");
    expect_marker(s, 36, {52, 68, 148});
    expect_meter(s, 72, 52, 4);  // "Music:" is 34 wide; 0.8 fills four
    expect_meter(s, 60, 68, 4);  // "SFX:" is 22 wide
    EXPECT_TRUE(s.any_white(116, 140, 52, 63));   // "80%"
    EXPECT_FALSE(s.any_white(112, 115, 52, 63));
    // The world still drawn under the menu: its red square, darkened.
    const Color red = s.at(160, 90);
    EXPECT_GT(red.r, 40);
    EXPECT_LT(red.r, 60);
    EXPECT_LT(red.b, 20);
  }
  {
    SCOPED_TRACE("music at 0.4");
    Shot s(shots() / "main_volume.png");
    ASSERT_TRUE(s.loaded());
    expect_marker(s, 52, {36, 68});
    expect_meter(s, 72, 52, 2);
    expect_meter(s, 60, 68, 4);
  }
  {
    SCOPED_TRACE("input view");
    Shot s(shots() / "input.png");
    ASSERT_TRUE(s.loaded());
    expect_frame(s);
    expect_centred_text(s, 16, "INPUT");
    expect_marker(s, 36, {54});
    EXPECT_TRUE(s.any_white(32, 60, 36, 47));   // "Test"
    EXPECT_TRUE(s.any_white(32, 110, 54, 65));  // "Configure Keys"
    EXPECT_TRUE(s.any_white(32, 130, 72, 83));  // "Configure Buttons"
    EXPECT_FALSE(s.any_white(32, 300, 88, 160));
  }
  {
    SCOPED_TRACE("input test, BTN2 held");
    Shot s(shots() / "input_test.png");
    ASSERT_TRUE(s.loaded());
    expect_centred_text(s, 16, "INPUT TEST");
    const int cx = 115;
    struct Box {
      int x, y, size;
      bool filled;
    } boxes[] = {{cx + 12, 36, 10, false}, {cx, 48, 10, false},      {cx + 24, 48, 10, false},
                 {cx + 12, 60, 10, false}, {cx + 50, 47, 12, false}, {cx + 64, 47, 12, true},
                 {cx + 78, 47, 12, false}};
    for (const Box& b : boxes) {
      EXPECT_TRUE(s.white(b.x, b.y)) << b.x;
      EXPECT_TRUE(s.white(b.x + b.size - 1, b.y + b.size - 1)) << b.x;
      EXPECT_FALSE(s.white(b.x - 1, b.y + 1)) << b.x;
      EXPECT_FALSE(s.white(b.x + b.size, b.y + 1)) << b.x;
      EXPECT_EQ(s.white(b.x + b.size - 2, b.y + 1), b.filled) << b.x;
    }
    // The digits: white on the outlined boxes, black on the filled one.
    EXPECT_TRUE(s.any_white(cx + 53, cx + 58, 48, 57));
    EXPECT_FALSE(s.any_white(cx + 51, cx + 52, 48, 57));
    bool black_digit = false;
    for (int y = 48; y <= 57; ++y)
      for (int x = cx + 67; x <= cx + 72; ++x) {
        const Color c = s.at(x, y);
        if (c.r == 0 && c.g == 0 && c.b == 0) black_digit = true;
      }
    EXPECT_TRUE(black_digit);
    // The binding table: names at 48, keyboard at 92, gamepad at 144.
    for (int i = 0; i < 7; ++i) {
      const int y = 76 + 12 * i;
      EXPECT_TRUE(s.any_white(48, 60, y, y + 11)) << i;
      EXPECT_FALSE(s.any_white(40, 47, y, y + 11)) << i;
      EXPECT_TRUE(s.any_white(92, 100, y, y + 11)) << i;
      EXPECT_TRUE(s.any_white(144, 152, y, y + 11)) << i;
    }
    expect_centred_text(s, 164, "ESC OR START TO BACK");
  }
  {
    SCOPED_TRACE("key configuration");
    Shot s(shots() / "key_config.png");
    ASSERT_TRUE(s.loaded());
    expect_centred_text(s, 16, "KEY CONFIG (KEYBOARD)");
    expect_centred_text(s, 36, "Press key for: LEFT");
    // "RIGHT: --" is the widest row (50): the block starts at 135, the
    // highlight of LEFT's row is 58 by 14 at (131, 56).
    EXPECT_TRUE(s.tinted(131, 56));
    EXPECT_TRUE(s.tinted(188, 69));
    EXPECT_TRUE(s.dark(130, 60));
    EXPECT_TRUE(s.dark(189, 60));
    EXPECT_TRUE(s.dark(131, 55));
    EXPECT_TRUE(s.dark(131, 70));
    for (int i = 0; i < 7; ++i) {
      const int y = 57 + 14 * i;
      const auto span = s.white_span(100, 220, y, y + 11);
      ASSERT_TRUE(span) << i;
      EXPECT_GE(span->first, 135) << i;
      EXPECT_LE(span->first, 136) << i;
      EXPECT_LT(span->second, 185) << i;
    }
    expect_centred_text(s, 160, "ESC CANCEL  -  BKSP UNDO  -  DEL RESET");
  }
  {
    SCOPED_TRACE("clear save");
    Shot s(shots() / "clear_save.png");
    ASSERT_TRUE(s.loaded());
    expect_frame(s);
    expect_centred_text(s, 16, "CLEAR SAVE?");
    expect_centred_text(s, 36, "Wipe all save data for this game?");
    expect_marker(s, 63, {81});
    EXPECT_TRUE(s.any_white(32, 90, 63, 74));
    EXPECT_TRUE(s.any_white(32, 140, 81, 92));
  }
}

TEST_F(PauseGame, ResumingReachesTheGameAsNoPressAndPBindsInTheKeyConfiguration) {
  auto r = run("resume");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out(),
            "running: true\n"
            "BTN1 pressed on resume: 0\n"
            "BTN2 pressed on resume: 0\n"
            "keymap:\n{\n  \"overrides\": {\n    \"BTN1\": \"U\",\n    \"BTN2\": \"I\",\n    \"BTN3\": \"O\",\n"
            "    \"DOWN\": \"Y\",\n    \"LEFT\": \"P\",\n    \"RIGHT\": \"E\",\n    \"UP\": \"T\"\n  }\n}\n");
}

TEST_F(PauseGame, FullscreenDeleteClearAndResetFromTheMenuAltEnterNeverOpensIt) {
  const std::string stored = R"({"overrides": {"BTN1": "Q"}})";
  struct Case {
    bool files_fail;
    const char* keymap_seen;
    bool save_left;
    const char* message;
  } cases[] = {
      {false, "{\n  \"overrides\": {}\n}", false, "[pomki] save data cleared\n"},
      // Files in the way: the defaults still take effect and the menu goes on.
      {true, R"({"overrides": {"BTN1": "Q"}})", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files_fail ? "files fail" : "files written");
    fs::remove_all(dir.path() / "data");
    fs::remove(dir.path() / "out.txt");
    write_data("keymap.json", stored);
    if (c.files_fail) {
      write_data("save.json/kept", "a folder where the save should be");
      write_data("keymap.json.tmp/kept", "a folder where the temporary keymap goes");
    } else {
      write_data("save.json", "{\"score\": 1}");
    }
    auto r = run("more");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(out(), std::string("running: true\n"
                                 "alt+enter: running\n"
                                 "enter: paused\n"
                                 "fullscreen row: on\n"
                                 "fullscreen row: off\n"
                                 "keymap: ") +
                         c.keymap_seen +
                         "\n"
                         "save.json after clearing: " +
                         (c.save_left ? "true" : "false") +
                         "\n"
                         "after reset: running\n"
                         "inits: 2\n");
    EXPECT_NE(r.out.find("[pomki] reset\n"), std::string::npos) << r.out;
    if (c.files_fail) {
      EXPECT_NE(r.err.find("[pomki] keymap write failed: "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("[pomki] save clear failed: "), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find("save data cleared"), std::string::npos) << r.out;
    } else {
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
      EXPECT_EQ(r.err.find("failed"), std::string::npos) << r.err;
    }
  }
}

}  // namespace

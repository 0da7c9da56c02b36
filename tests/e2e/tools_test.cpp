// `pomki tools` as a user drives it on the test display: tabs by key and by
// click, swatches and tiles copied to the clipboard, sounds auditioned on
// ALSA's null device, saves inspected and cleared, files reloaded, and the
// empty states of a project with nothing in it, and maps drawn from the sheet.
#include <gtest/gtest.h>
#include <raylib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "export/icon.hpp"
#include "support/background_process.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/temp_dir.hpp"
#include "support/x_window.hpp"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

constexpr Color kDarkPurple{126, 37, 83, 255};
constexpr Color kDarkBlue{29, 43, 83, 255};
constexpr Color kDarkGray{95, 87, 79, 255};
constexpr Color kGray{128, 128, 128, 255};
constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kRed{255, 0, 77, 255};
constexpr Color kIndigo{131, 118, 156, 255};

bool same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// A screenshot of the window, read back pixel by pixel.
class Shot {
 public:
  explicit Shot(const fs::path& png) {
    SetTraceLogLevel(LOG_WARNING);  // no line for every picture read back
    auto image = icon::decode_png(read_file(png));
    if (image) image_ = std::make_shared<icon::OwnedImage>(std::move(*image));
  }
  bool ok() const { return image_ != nullptr; }
  Color at(int x, int y) const { return GetImageColor(image_->get(), x, y); }
  // Pixels in the rectangle that pass the test.
  int count_if(int x, int y, int w, int h, const std::function<bool(Color)>& test) const {
    int n = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) n += test(at(i, j));
    return n;
  }
  // Pixels of `colour` in the rectangle.
  int count(int x, int y, int w, int h, Color colour) const {
    return count_if(x, y, w, h, [colour](Color c) { return same(c, colour); });
  }

 private:
  std::shared_ptr<icon::OwnedImage> image_;
};

// A 128 by 64 sheet of 16-pixel tiles: tile n (1-based) is palette colour (n - 1) mod 16.
std::string sheet_png() {
  static const unsigned char kPalette[16][3] = {
      {0, 0, 0},      {29, 43, 83},   {126, 37, 83},  {0, 135, 81},   {171, 82, 54},  {95, 87, 79},
      {194, 195, 199}, {255, 241, 232}, {255, 0, 77},   {255, 163, 0},  {255, 236, 39}, {0, 228, 54},
      {41, 173, 255}, {131, 118, 156}, {255, 119, 168}, {255, 204, 170}};
  std::string rgba;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) {
      const auto* c = kPalette[((y / 16) * 8 + x / 16) % 16];
      rgba += std::string{static_cast<char>(c[0]), static_cast<char>(c[1]), static_cast<char>(c[2]), '\xff'};
    }
  auto png = icon::encode_png(rgba, 128, 64);
  return png ? *png : "";
}

// The fixture project with three sounds, a track and the sheet.
fs::path write_full_project(const TempDir& dir) {
  dir.write("game/main.lua", read_fixture("tools/game/main.lua"));
  for (const char* s : {"coin", "hit", "jump"})
    dir.write(std::string("game/sfx/") + s + ".wav", read_fixture(std::string("sound/sfx/") + s + ".wav"));
  dir.write("game/music/theme.wav", read_fixture("sound/music/theme.wav"));
  dir.write("game/sprites.png", sheet_png());
  return dir.path() / "game";
}

// One run of `pomki tools PATH` in dir, with the save data under dir/data.
class Tools {
 public:
  Tools(const TempDir& dir, const std::string& path, std::map<std::string, std::optional<std::string>> env = {})
      : dir_(dir) {
    ProcessOptions o = game_options(dir);
    o.env["XDG_DATA_HOME"] = (dir.path() / "data").string();
    for (auto& [name, value] : env) o.env[name] = value;
    process_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{POMKI_EXE, "tools", path}, o, dir.path());
    window_ = XWindow::find("Pomki Tools", 20);
    if (window_) window_->click(1100, 40);  // an empty spot: the first input after mapping can be lost
  }
  ~Tools() {
    if (process_ && window_) close();
  }
  bool opened() const { return window_.has_value(); }
  const XWindow& window() const { return *window_; }
  Shot shot(const std::string& name) {
    const fs::path png = dir_.path() / (name + ".png");
    window_->screenshot(png);
    if (const char* keep = std::getenv("POMKI_TOOLS_SHOTS")) fs::copy_file(png, fs::path(keep) / (name + ".png"), fs::copy_options::overwrite_existing);
    return Shot(png);
  }
  std::string out() const { return process_->out(); }
  std::string err() const { return process_->err(); }
  // Closes the window; the exit status.
  std::optional<int> close() {
    window_->request_close();
    auto status = process_->wait(std::chrono::seconds(10));
    window_.reset();
    return status;
  }
  // Waits for a console line.
  bool saw(const std::string& text, int seconds = 5) const {
    for (int i = 0; i < seconds * 20; ++i) {
      if (process_->out().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  const TempDir& dir_;
  std::unique_ptr<BackgroundProcess> process_;
  std::optional<XWindow> window_;
};

// The inside of a tab button is dark purple while its tab is active.
bool tab_active(const Shot& s, int tab) {
  const int xs[] = {30, 210, 430, 690, 930};
  return same(s.at(xs[tab], 24), kDarkPurple);
}

// Black toast text at (912, 666), size 12.
bool toast_shown(const Shot& s) { return s.count(905, 660, 350, 30, kBlack) > 0; }

TEST(ToolsApp, ClickingASwatchCopiesItsNameAndShowsAToast) {
  TempDir dir;
  Tools tools(dir, write_full_project(dir).string());
  ASSERT_TRUE(tools.opened()) << tools.err();
  tools.window().key("4");
  auto palette = tools.shot("palette");
  ASSERT_TRUE(palette.ok());
  EXPECT_TRUE(tab_active(palette, 3));
  EXPECT_FALSE(tab_active(palette, 0));
  EXPECT_TRUE(same(palette.at(44 + 100, 138 + 2 * 132.5f + 40), kRed));  // swatch 8 in column 0, row 2
  EXPECT_FALSE(toast_shown(palette));

  tools.window().click(44 + 100, 138 + 265 + 40);
  EXPECT_EQ(tools.window().clipboard(), "gfx.COLOR_RED");
  EXPECT_TRUE(tools.saw("[pomki] copied gfx.COLOR_RED to clipboard\n")) << tools.out();
  auto toast = tools.shot("palette-toast");
  EXPECT_TRUE(toast_shown(toast));
  // The hovered swatch wears a 3-pixel pink outline.
  EXPECT_TRUE(same(toast.at(44 + 1, 138 + 265 + 40), {255, 119, 168, 255}));
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  EXPECT_FALSE(toast_shown(tools.shot("palette-later")));
  EXPECT_EQ(tools.close(), 0);
}

TEST(ToolsApp, ClickingATileCopiesItsOneBasedNumber) {
  TempDir dir;
  Tools tools(dir, write_full_project(dir).string());
  ASSERT_TRUE(tools.opened()) << tools.err();
  tools.window().key("2");
  auto sheet = tools.shot("tilepicker");
  ASSERT_TRUE(sheet.ok());
  EXPECT_TRUE(tab_active(sheet, 1));
  // At zoom 3 from (62, 180): tile 10 is orange, drawn 48 pixels a side, with the grid over it.
  EXPECT_TRUE(same(sheet.at(62 + 48 + 30, 180 + 48 + 30), {255, 163, 0, 255}));
  EXPECT_TRUE(same(sheet.at(1200, 600), kGray));  // the viewport's background
  // The overlay's grid and numbers: (0, 180, 200) at alpha 220 over whatever tile lies below.
  const auto overlay_ink = [](Color c) { return c.r < 100 && c.g > 120 && c.b > 120; };
  EXPECT_GT(sheet.count_if(62 + 50, 180 + 47, 44, 2, overlay_ink), 80);    // the line above tile 10
  EXPECT_GT(sheet.count_if(62 + 50, 180 + 50, 30, 20, overlay_ink), 20);   // its number
  EXPECT_EQ(sheet.count_if(62 + 50, 180 + 75, 44, 20, overlay_ink), 0);    // plain orange below it

  tools.window().click(62 + 48 + 30, 180 + 48 + 30);
  EXPECT_EQ(tools.window().clipboard(), "10");
  EXPECT_TRUE(tools.saw("[pomki] copied sprite 10 to clipboard\n")) << tools.out();

  tools.window().key("b");  // black background; off the sheet nothing is copied
  tools.window().click(1200, 600);
  EXPECT_TRUE(same(tools.shot("tilepicker-black").at(1200, 600), {0, 0, 0, 255}));
  EXPECT_EQ(tools.window().clipboard(), "10");
  EXPECT_EQ(tools.close(), 0);
}

TEST(ToolsApp, NumberKeysAndClicksSwitchTabs) {
  TempDir dir;
  Tools tools(dir, write_full_project(dir).string());
  ASSERT_TRUE(tools.opened()) << tools.err();
  EXPECT_TRUE(tab_active(tools.shot("start"), 0));
  const char* keys[] = {"2", "3", "4", "1"};
  const int tabs[] = {1, 2, 3, 0};
  for (int i = 0; i < 4; ++i) {
    tools.window().key(keys[i]);
    auto s = tools.shot(std::string("tab-") + keys[i]);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(tab_active(s, t), t == tabs[i]) << "after key " << keys[i];
  }
  tools.window().click(500, 38);  // SaveInspector [3]
  EXPECT_TRUE(tab_active(tools.shot("tab-click"), 2));
  EXPECT_EQ(tools.close(), 0);
  EXPECT_EQ(tools.err(), "");
}

TEST(ToolsApp, TheJukeboxAuditionsSelectedSoundsAndPlaysMusicOnRequest) {
  TempDir dir;
  Tools tools(dir, write_full_project(dir).string());
  ASSERT_TRUE(tools.opened()) << tools.err();
  // The "playing: ..." status, in dark blue pixels.
  const auto status_ink = [](const Shot& s) { return s.count(650, 646, 400, 24, kDarkBlue); };
  auto start = tools.shot("jukebox");
  EXPECT_EQ(start.count(32, 214, 576, 28, kDarkPurple), 0);  // nothing selected
  const int idle = status_ink(start);

  tools.window().key("Down");  // selects and auditions "coin", the first sound
  auto selected = tools.shot("jukebox-selected");
  EXPECT_GT(selected.count(32, 214, 576, 28, kDarkPurple), 500);
  EXPECT_GT(selected.count(190, 606, 300, 24, kDarkBlue), 0);  // "selected: coin"
  tools.window().key("Up");  // wraps to "jump", the third
  EXPECT_GT(tools.shot("jukebox-wrapped").count(32, 274, 576, 28, kDarkPurple), 500);
  tools.window().click(300, 244);  // "hit", the second
  EXPECT_GT(tools.shot("jukebox-clicked").count(32, 244, 576, 28, kDarkPurple), 500);

  tools.window().key("Tab");
  tools.window().key("Down");  // selects the track without starting it
  auto track = tools.shot("jukebox-track");
  EXPECT_GT(track.count(652, 214, 576, 28, kDarkPurple), 500);
  EXPECT_GT(track.count(647, 207, 586, 3, {255, 119, 168, 255}), 500);  // the focus frame moved
  EXPECT_EQ(status_ink(track), idle);
  tools.window().key("space");
  EXPECT_GT(status_ink(tools.shot("jukebox-playing")), idle);  // "playing: theme"
  tools.window().click(870, 616);  // Stop
  EXPECT_EQ(status_ink(tools.shot("jukebox-stopped")), idle);

  EXPECT_EQ(tools.close(), 0);
  EXPECT_EQ(tools.err().find("audio init failed"), std::string::npos) << tools.err();
  EXPECT_EQ(tools.err(), "");
}

TEST(ToolsApp, ClickingATrackPlaysIt) {
  TempDir dir;
  Tools tools(dir, write_full_project(dir).string());
  ASSERT_TRUE(tools.opened()) << tools.err();
  const auto status_ink = [](const Shot& s) { return s.count(650, 646, 400, 24, kDarkBlue); };
  const int idle = status_ink(tools.shot("jukebox-before-track"));
  tools.window().click(900, 228);  // "theme", the first track
  auto playing = tools.shot("jukebox-track-clicked");
  EXPECT_GT(playing.count(652, 214, 576, 28, kDarkPurple), 500);  // selected
  EXPECT_GT(status_ink(playing), idle);                           // "playing: theme"
  EXPECT_EQ(tools.close(), 0);
}

// Pink marks the list the keys work on; the other list's border stays dark
// blue, also while the cursor rests on it.
TEST(ToolsApp, OnlyTheFocusedListWearsTheFocusColour) {
  TempDir dir;
  Tools tools(dir, write_full_project(dir).string());
  ASSERT_TRUE(tools.opened()) << tools.err();
  constexpr Color kPink{255, 119, 168, 255};
  tools.window().move_mouse(900, 400);  // over the music list, below its one track
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto hovered = tools.shot("jukebox-hover-music");
  EXPECT_TRUE(same(hovered.at(651, 400), kDarkBlue));   // the music list's border
  EXPECT_TRUE(same(hovered.at(28, 400), kPink));        // the focus frame round the sounds
  tools.window().key("Tab");
  auto focused = tools.shot("jukebox-focus-music");
  EXPECT_TRUE(same(focused.at(648, 400), kPink));       // the frame moved to the music list
  tools.window().move_mouse(300, 400);                 // now over the unfocused sound list
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(same(tools.shot("jukebox-hover-sounds").at(31, 400), kDarkBlue));
  EXPECT_EQ(tools.close(), 0);
}

TEST(ToolsApp, FilesChangedWhileOpenAreReloaded) {
  TempDir dir;
  const fs::path game = write_full_project(dir);
  Tools tools(dir, game.string());
  ASSERT_TRUE(tools.opened()) << tools.err();
  tools.window().key("Up");  // the last of three sounds
  dir.write("game/sfx/zap.wav", read_fixture("sound/sfx/hit.wav"));
  EXPECT_TRUE(tools.saw("[pomki] jukebox reloaded sfx (4 sound(s))\n")) << tools.out();
  fs::remove(game / "music/theme.wav");
  EXPECT_TRUE(tools.saw("[pomki] jukebox reloaded music (0 track(s))\n")) << tools.out();
  fs::remove(game / "sprites.png");
  EXPECT_TRUE(tools.saw("[pomki] tools reloaded sprites.png\n")) << tools.out();
  tools.window().key("2");
  EXPECT_TRUE(same(tools.shot("tilepicker-gone").at(62 + 10, 180 + 10), kGray));
  EXPECT_EQ(tools.close(), 0);
}

TEST(ToolsApp, TheSaveInspectorShowsRefreshesAndClearsTheSave) {
  TempDir dir;
  const fs::path game = write_full_project(dir);
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += "line " + std::to_string(i) + "\n";
  const fs::path save = dir.write("data/com.pomkiengine.tools-fixture/save.json", lines);
  Tools tools(dir, game.string());
  ASSERT_TRUE(tools.opened()) << tools.err();
  tools.window().key("3");
  auto shown = tools.shot("save-inspector");
  // With a save path the buttons stand at y 180 and the listing starts at 236 + 26.
  EXPECT_GT(shown.count(44, 262, 200, 22, kBlack), 0);
  EXPECT_GT(shown.count(44, 236 + 424 - 22, 400, 20, kDarkGray), 0);  // "... (83 more line(s) clipped)"

  // Clear asks first ("Click Clear again to delete save.json"); the second
  // click, within three seconds, deletes. No picture in between: taking one
  // can be slow on a busy machine.
  tools.window().click(250, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(fs::exists(save));
  tools.window().click(250, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(save));
  auto cleared = tools.shot("save-cleared");
  EXPECT_TRUE(toast_shown(cleared));
  EXPECT_EQ(cleared.count(44, 262, 200, 22, kBlack), 0);
  EXPECT_GT(cleared.count(44, 266, 400, 24, kDarkGray), 0);  // "(no save yet; ...)"

  dir.write("data/com.pomkiengine.tools-fixture/save.json", "{}");
  tools.window().key("r");
  EXPECT_GT(tools.shot("save-refreshed").count(44, 262, 40, 22, kBlack), 0);
  EXPECT_EQ(tools.close(), 0);
}

// A stand-in for the desktop's opener running `script`, on a PATH of its own.
std::map<std::string, std::optional<std::string>> with_opener(const TempDir& dir, const std::string& script) {
  const fs::path opener = dir.write("bin/xdg-open", "#!/bin/sh\n" + script + "\n");
  fs::permissions(opener, fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  return {{"PATH", (dir.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")}};
}

// The toast's black text reaching past `x`: "Opened in file manager." ends
// well before 1100, "Open failed: xdg-open exited with status 3" after it.
bool toast_reaches(const Shot& s, int x) { return s.count(x, 660, 1255 - x, 30, kBlack) > 0; }

TEST(ToolsApp, FRevealsTheSaveFolderInTheFileManager) {
  TempDir dir;
  const fs::path game = write_full_project(dir);
  // An opener that notes its arguments, one a line.
  const fs::path asked = dir.path() / "asked.txt";
  Tools tools(dir, game.string(), with_opener(dir, "for a in \"$@\"; do echo \"$a\"; done > '" + asked.string() + "'"));
  ASSERT_TRUE(tools.opened()) << tools.err();
  tools.window().key("3");
  tools.window().key("f");
  for (int i = 0; i < 50 && !fs::exists(asked); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(read_file(asked), (dir.path() / "data" / "com.pomkiengine.tools-fixture").string() + "\n");
  EXPECT_TRUE(toast_shown(tools.shot("save-opened")));  // "Opened in file manager."
  EXPECT_EQ(tools.close(), 0);
}

TEST(ToolsApp, FSaysOpenedOnlyWhenTheOpenerSucceeded) {
  struct Case {
    const char* script;
    bool failure_shown;  // "Open failed: xdg-open exited with status 3", else "Opened in file manager."
  };
  for (const Case& c : {Case{"exit 3", true}, Case{"exit 0", false}}) {
    TempDir dir;
    const fs::path game = write_full_project(dir);
    Tools tools(dir, game.string(), with_opener(dir, c.script));
    ASSERT_TRUE(tools.opened()) << tools.err();
    tools.window().key("3");
    tools.window().key("f");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto shot = tools.shot(std::string("save-open-") + (c.failure_shown ? "failed" : "succeeded"));
    EXPECT_TRUE(toast_shown(shot)) << c.script;
    EXPECT_EQ(toast_reaches(shot, 1100), c.failure_shown) << c.script;
    EXPECT_EQ(tools.close(), 0);
  }
}

TEST(ToolsApp, AProjectWithNothingInItShowsEachTabsEmptyState) {
  TempDir dir;
  dir.write("bare/main.lua", read_fixture("tools/bare/main.lua"));
  Tools tools(dir, (dir.path() / "bare").string());
  ASSERT_TRUE(tools.opened()) << tools.err();
  auto juke = tools.shot("empty-jukebox");
  EXPECT_GT(juke.count(40, 230, 300, 24, kDarkGray), 0);   // "no .wav files found"
  EXPECT_GT(juke.count(660, 230, 300, 24, kDarkGray), 0);  // "no music files found"
  tools.window().key("Down");
  tools.window().key("space");

  tools.window().key("2");
  auto picker = tools.shot("empty-tilepicker");
  EXPECT_GT(picker.count(30, 100, 600, 24, kDarkBlue), 0);  // "no sprites.png at ..."
  EXPECT_EQ(picker.count(22, 140, 1236, 528, kGray), 1236 * 528);
  tools.window().click(300, 300);
  EXPECT_EQ(tools.window().clipboard(), std::nullopt);

  tools.window().key("3");
  tools.window().key("r");
  auto saves = tools.shot("empty-save-inspector");
  EXPECT_GT(saves.count(30, 124, 600, 24, kDarkPurple), 0);  // "game_id: (not set; ...)"
  EXPECT_EQ(saves.count(30, 148, 600, 24, kDarkPurple), 0);  // no path line
  EXPECT_GT(saves.count(44, 156 + 56 + 30, 500, 24, kDarkGray), 0);  // "(set game_id in _config() ...)"
  EXPECT_TRUE(toast_shown(saves));                                   // "Refreshed."

  tools.window().key("4");
  EXPECT_TRUE(same(tools.shot("empty-palette").at(44 + 100, 138 + 40), kBlack));
  EXPECT_EQ(tools.close(), 0);
  EXPECT_EQ(tools.err(), "");
  EXPECT_EQ(tools.out(), "");
}

TEST(ToolsApp, APathThatNamesNoProjectStillOpens) {
  TempDir dir;
  Tools tools(dir, "nowhere");
  ASSERT_TRUE(tools.opened()) << tools.err();
  auto juke = tools.shot("no-project");
  EXPECT_EQ(juke.count(30, 122, 600, 44, kDarkPurple), 0);  // no sfx or music folder lines
  tools.window().key("3");
  EXPECT_GT(tools.shot("no-project-save").count(30, 212, 900, 24, kRed), 0);  // resolve_script_path: ...
  EXPECT_EQ(tools.close(), 0);
}

// A 32 by 16 sheet: tile 1 has a red top-left, green top-right and blue
// bottom-left quarter and a see-through bottom-right one, so every flip puts
// the quarters elsewhere; tile 2 is yellow.
std::string flip_sheet_png() {
  std::string rgba;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      Color c{255, 236, 39, 255};
      if (x < 16) {
        const bool right = x >= 8, bottom = y >= 8;
        c = !bottom ? (right ? Color{0, 228, 54, 255} : Color{255, 0, 77, 255})
                    : (right ? Color{0, 0, 0, 0} : Color{41, 173, 255, 255});
      }
      rgba += std::string{static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b), static_cast<char>(c.a)};
    }
  auto png = icon::encode_png(rgba, 32, 16);
  return png ? *png : "";
}

// Five cells of yellow ground under tile 1 as it is, flipped left-right,
// top-bottom, over the diagonal, and over the diagonal and left-right (a
// quarter turn clockwise); an object "start" over the first cell.
constexpr const char* kFlipMap =
    R"({"type":"map","orientation":"orthogonal","width":5,"height":1,"tilewidth":16,"tileheight":16,"infinite":false,)"
    R"("tilesets":[{"firstgid":1,"name":"sheet","image":"../sprites.png","imagewidth":32,"imageheight":16,)"
    R"("tilewidth":16,"tileheight":16,"tilecount":2,"columns":2}],"layers":[)"
    R"({"type":"tilelayer","name":"ground","width":5,"height":1,"data":[2,2,2,2,2]},)"
    R"({"type":"tilelayer","name":"decor","width":5,"height":1,"data":[1,2147483649,1073741825,536870913,2684354561]},)"
    R"({"type":"objectgroup","name":"things","objects":[{"id":1,"name":"start","x":0,"y":16,"width":16,"height":8}]}]})";

TEST(ToolsApp, TheMapTabDrawsTheLayersWithTheirFlipsAndTellsTheTileUnderTheMouse) {
  TempDir dir;
  dir.write("game/main.lua", "");
  dir.write("game/sprites.png", flip_sheet_png());
  dir.write("game/maps/flips.tmj", kFlipMap);
  Tools tools(dir, (dir.path() / "game").string());
  ASSERT_TRUE(tools.opened()) << tools.err();
  tools.window().key("5");
  tools.window().move_mouse(1200, 600);  // off the map
  auto shot = tools.shot("map");
  ASSERT_TRUE(shot.ok());
  EXPECT_TRUE(tab_active(shot, 4));
  const Color red{255, 0, 77, 255}, green{0, 228, 54, 255}, blue{41, 173, 255, 255}, yellow{255, 236, 39, 255};
  // Each cell's quarters (top-left, top-right, bottom-left, bottom-right) at zoom 2 from (278, 180).
  const Color quarters[5][4] = {{red, green, blue, yellow},
                                {green, red, yellow, blue},
                                {blue, yellow, red, green},
                                {red, blue, green, yellow},
                                {blue, red, yellow, green}};
  const auto at = [&](const Shot& s, int cell, int q) { return s.at(278 + 32 * cell + 8 + 16 * (q % 2), 180 + 8 + 16 * (q / 2)); };
  for (int cell = 0; cell < 5; ++cell)
    for (int q = 0; q < 4; ++q)
      EXPECT_TRUE(same(at(shot, cell, q), quarters[cell][q])) << "cell " << cell << " quarter " << q;
  EXPECT_GT(shot.count(278, 180 + 32, 32, 18, {255, 119, 168, 255}), 40) << "the start object's outline";
  EXPECT_EQ(shot.count(262, 132, 700, 24, kDarkBlue), 0) << "no tile line off the map";

  tools.window().move_mouse(278 + 32 + 10, 190);
  const auto hover = tools.shot("map-hover");
  EXPECT_GT(hover.count(262, 132, 700, 24, kDarkBlue), 50) << "the tile line under the mouse";

  tools.window().key("l");  // the ground alone
  const auto ground = tools.shot("map-ground");
  for (int q = 0; q < 4; ++q) EXPECT_TRUE(same(at(ground, 1, q), yellow)) << q;
  tools.window().key("e");  // zoom 2.5: the first cell's red quarter grows to 20 pixels
  tools.window().key("l");
  EXPECT_TRUE(same(tools.shot("map-zoom").at(278 + 18, 180 + 18), red));
  EXPECT_EQ(tools.close(), 0);
}

}  // namespace

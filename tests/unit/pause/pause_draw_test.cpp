// The pause menu drawn into a render target: what the end-to-end screenshots
// cannot reach, a narrow game and a menu over an opaque frame.
#include <gtest/gtest.h>
#include <raylib.h>

#include <cmath>
#include <vector>

#include "gfx/palette.hpp"
#include "pause/pause_draw.hpp"
#include "pause/pause_menu.hpp"
#include "support/render_fixture.hpp"

using render_fixture::Frame;
using render_fixture::GfxRender;
using render_fixture::same;

namespace {

bool white_in(const Frame& f, int x0, int x1, int y0, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (same(f.at(x, y), palette::color(7))) return true;
  return false;
}

TEST_F(GfxRender, ANarrowGameGetsTheKeyFooterOnThreeLines) {
  // "ESC CANCEL  -  BKSP UNDO  -  DEL RESET" is 206 wide: one line needs 222.
  ASSERT_EQ(pause_draw::text_width("ESC CANCEL  -  BKSP UNDO  -  DEL RESET"), 206);
  struct Case {
    int w;
    bool one_line;
  } cases[] = {{222, true}, {221, false}};
  for (const Case& c : cases) {
    big_ = LoadRenderTexture(c.w, 180);
    ASSERT_NE(big_.id, 0u);
    pause_menu::PauseMenu m;
    m.open = true;
    m.view = pause_menu::View::KeyConfig;
    m.capture = keymap::Keymap{};
    draw([&] { m.draw(font_.get(), {}, {}, {}, c.w, 180); }, &big_);
    Frame f(big_);
    f.keep(c.one_line ? "pause_footer_wide" : "pause_footer_narrow");
    // Each footer line starts at its centred left edge; the rows' block starts right of them all.
    struct Line {
      const char* text;
      int y;
    };
    const std::vector<Line> lines = c.one_line ? std::vector<Line>{{"ESC CANCEL  -  BKSP UNDO  -  DEL RESET", 160}}
                                               : std::vector<Line>{{"ESC CANCEL", 136}, {"BKSP UNDO", 150}, {"DEL RESET", 164}};
    for (const Line& l : lines) {
      const int x = pause_draw::centred_x(c.w, l.text);
      EXPECT_TRUE(white_in(f, x, x + 1, l.y, l.y + 10)) << l.text;
      EXPECT_FALSE(white_in(f, 5, x - 1, l.y, l.y + 10)) << l.text;
    }
    EXPECT_EQ(pause_draw::centred_x(221, "ESC CANCEL"), 82);  // 81.5 rounds away from zero
    EXPECT_EQ(white_in(f, 5, 20, 160, 170), c.one_line) << c.w;
    // The target stays opaque under the 80% black.
    EXPECT_EQ(f.at(c.w / 2, 100).a, 255);
    UnloadRenderTexture(big_);
    big_ = {};
  }
}

// The button configuration names the buttons for the family of the pad in
// use: the block of rows is centred on its widest row, here "LEFT: Cross".
TEST_F(GfxRender, TheButtonConfigurationNamesButtonsForThePadsFamily) {
  pause_menu::PauseMenu m;
  m.open = true;
  m.view = pause_menu::View::ButtonConfig;
  m.capture = keymap::Keymap{};
  m.capture->buttons[0] = 7;  // south
  m.capture_index = 1;
  big_ = LoadRenderTexture(320, 180);
  ASSERT_NE(big_.id, 0u);
  draw([&] { m.draw(font_.get(), {}, {}, gamepad::GamepadFamily::PlayStation, 320, 180); }, &big_);
  Frame f(big_);
  f.keep("pause_buttons");
  const int widest = pause_draw::text_width("LEFT: Cross");
  ASSERT_GT(widest, pause_draw::text_width("RIGHT: --"));
  const int left = static_cast<int>(std::round((320 - widest) * 0.5));
  EXPECT_TRUE(white_in(f, left, left + 1, 57, 67));
  EXPECT_FALSE(white_in(f, 5, left - 1, 57, 67));
  const char* header = "Press button for: RIGHT";
  const int hx = pause_draw::centred_x(320, header);
  EXPECT_TRUE(white_in(f, hx, hx + 1, 36, 46));
  EXPECT_FALSE(white_in(f, 5, hx - 1, 36, 46));
  const char* footer = "START CANCEL  -  SELECT UNDO  -  DEL RESET";
  const int fx = pause_draw::centred_x(320, footer);
  EXPECT_TRUE(white_in(f, fx, fx + 1, 160, 170));
  EXPECT_FALSE(white_in(f, 5, fx - 1, 160, 170));
  UnloadRenderTexture(big_);
  big_ = {};
}

TEST_F(GfxRender, TheScreenshotRowStaysInsideTheFrame) {
  big_ = LoadRenderTexture(320, 180);
  ASSERT_NE(big_.id, 0u);
  pause_menu::PauseMenu m;
  m.open = true;
  m.screenshot_row = true;
  m.selected = pause_menu::ROW_SCREENSHOT;
  draw([&] { m.draw(font_.get(), {}, {}, {}, 320, 180); }, &big_);
  Frame f(big_);
  f.keep("pause_screenshot_row");
  // Nine rows, the last one and its marker clear of the frame's bottom line at 175.
  EXPECT_TRUE(white_in(f, 32, 100, 148, 158));
  EXPECT_FALSE(white_in(f, 5, 314, 162, 174));
  UnloadRenderTexture(big_);
  big_ = {};
}

}  // namespace

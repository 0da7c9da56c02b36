/*
 * Checks the palette grid: which of the 16 cells a point falls in, and that a click copies the
 * colour's name and returns a toast telling whether the copy worked.
 */
#include "tools/palette_tab.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_helpers.hpp"

namespace {

// Records a text even when it refuses it, so a refused copy can be told from no copy at all. The
// sink keeps a pointer to this object, which must outlive it.
struct FakeClipboard {
  bool works = true;
  std::vector<std::string> got;
  tools_ui::Clipboard sink() {
    return [this](const std::string& t) {
      got.push_back(t);
      return works;
    };
  }
};

TEST(PaletteTab, CellsLieInFourColumnsAndFourRows) {
  // A cell is 302 by 132.5 pixels, and its number is row * 4 + column. The second column thus
  // starts at 36 + 302 = 338.
  EXPECT_EQ(palette_tab::cell_at(36, 130), 0);
  EXPECT_EQ(palette_tab::cell_at(337.9f, 262.4f), 0);
  EXPECT_EQ(palette_tab::cell_at(338, 130), 1);
  EXPECT_EQ(palette_tab::cell_at(36, 395), 8);      // row 2 starts at 130 + 2 * 132.5
  EXPECT_EQ(palette_tab::cell_at(1243, 659), 15);
  EXPECT_EQ(palette_tab::cell_at(35, 200), std::nullopt);
  EXPECT_EQ(palette_tab::cell_at(1244, 200), std::nullopt);
  EXPECT_EQ(palette_tab::cell_at(100, 129), std::nullopt);
  EXPECT_EQ(palette_tab::cell_at(100, 660), std::nullopt);
}

TEST(PaletteTab, ClickingTheRedSwatchCopiesItsName) {
  FakeClipboard clip;
  const auto r = palette_tab::swatch(8);
  auto toast = palette_tab::handle_input(tools_test::click(r.x + 10, r.y + 10), clip.sink());
  EXPECT_EQ(toast, "copied gfx.COLOR_RED to clipboard");
  EXPECT_EQ(clip.got, std::vector<std::string>{"gfx.COLOR_RED"});
}

TEST(PaletteTab, ARefusedClipboardSaysSoAndAMissCopiesNothing) {
  FakeClipboard clip;
  clip.works = false;
  EXPECT_EQ(palette_tab::handle_input(tools_test::click(1000, 600), clip.sink()),
            "gfx.COLOR_PEACH (clipboard unavailable)");
  EXPECT_EQ(palette_tab::handle_input(tools_test::click(10, 10), clip.sink()), std::nullopt);
  tools_input::Snapshot hover;
  hover.mouse_x = 100;
  hover.mouse_y = 200;
  EXPECT_EQ(palette_tab::handle_input(hover, clip.sink()), std::nullopt);
  // The one entry is the refused copy; neither the miss nor the hover reached the clipboard.
  EXPECT_EQ(clip.got.size(), 1u);
}

}  // namespace

/*
 * Checks how error text becomes panel rows, without drawing. wrap_width turns the window width
 * into room for text, break_lines splits the message to that room up to an optional limit, and
 * layout turns the resulting line count into panel positions. The expected widths depend on the
 * font's real measurements at the panel's text size, so a font change can move the break points.
 */
#include "session/overlay.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/font.hpp"

using Lines = std::vector<std::string>;

// A token's trailing space counts towards the fit but is trimmed from the output. At 65 "aaa bbb "
// no longer fits, while "bbb ccc" does, because its last token ends the text and has no space
// after it.
TEST(Overlay, BreaksLinesGreedilyByMeasuredWidth) {
  struct Case {
    const char* name;
    std::string text;
    float wrap;
    Lines want;
  } cases[] = {
      {"fits", "short text", 1000, {"short text"}},
      {"exact fit keeps the trailing space's token", "aaa bbb ccc", 66, {"aaa bbb", "ccc"}},
      {"one pixel less", "aaa bbb ccc", 65, {"aaa", "bbb ccc"}},
      {"narrow", "aaa bbb ccc", 32, {"aaa", "bbb", "ccc"}},
      {"long word between characters", "abcdefghij", 27, {"abc", "def", "ghi", "j"}},
      {"long word after a short one", "ab abcdefgh", 36, {"ab", "abcd", "efgh"}},
      {"line feeds, CRLF and empty lines", "x\r\n\ny", 1000, {"x", "", "y"}},
      {"trailing line feed leaves an empty line", "x\n", 1000, {"x", ""}},
      {"white-space line stays one empty line", "x\n  \t \ny", 1000, {"x", "", "y"}},
      {"trimmed", "  lead  trail \t", 1000, {"lead  trail"}},
      {"tabs end tokens", "aa\tbb", 30, {"aa", "bb"}},
      {"no room at all", "ab", 0, {"a", "b"}},
      {"code points stay whole", "\u00e9\u00e9\u00e9", 18, {"\u00e9\u00e9", "\u00e9"}},
      {"empty text", "", 100, {""}},
      {"traceback", "_draw: main.lua:3: boom\nstack traceback:\n\t[C]: in ?", 1000,
       {"_draw: main.lua:3: boom", "stack traceback:", "[C]: in ?"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(overlay::break_lines(c.text, c.wrap), c.want) << c.name;
  }
}

TEST(Overlay, EveryBrokenLineFitsTheWrapWidth) {
  const std::string text =
      "runtime error: main.lua:12: attempt to index a nil value (global 'player')\n"
      "stack traceback:\n\tmain.lua:12: in function '_update'\n" + std::string(300, 'w');
  // The narrowest window leaves 60 - 24 = 36 pixels, which forces breaks inside words; the run of
  // 300 w's has to be split at the wider sizes as well.
  for (int window_w : {60, 200, 333, 640}) {
    const float wrap = overlay::wrap_width(window_w);
    const auto lines = overlay::break_lines(text, wrap);
    std::string rejoined;
    for (const auto& l : lines) {
      // A single glyph wider than the wrap width is the only allowed overflow.
      if (font::measure_text(l).w > 0 && l.size() > 1) EXPECT_LE(font::measure(l, 18, 0).w, wrap) << l;
      rejoined += l;
    }
    // Nothing but white space is lost.
    std::string squeezed;
    // White space is removed from both sides because breaking drops line feeds and trims line
    // ends; what remains must match in content and order.
    for (char ch : text)
      if (ch != ' ' && ch != '\n' && ch != '\t') squeezed += ch;
    std::string got;
    for (char ch : rejoined)
      if (ch != ' ' && ch != '\t') got += ch;
    EXPECT_EQ(got, squeezed) << window_w;
  }
}

TEST(Overlay, StopsAtTheLimit) {
  std::string text;
  // The last line feed adds an empty line, so there are 21 lines to cut down to 9.
  for (int i = 1; i <= 20; ++i) text += std::to_string(i) + "\n";
  const auto lines = overlay::break_lines(text, 1000, 9);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines.back(), "9");
  // The limit also holds inside a single unbroken word, not just between lines of the text.
  EXPECT_EQ(overlay::break_lines(std::string(1000, 'x'), 27, 9).size(), 9u);
}

TEST(Overlay, WrapWidthLeavesMarginsAndNeverGoesNegative) {
  EXPECT_FLOAT_EQ(overlay::wrap_width(640), 616);
  EXPECT_FLOAT_EQ(overlay::wrap_width(24), 0);
  // 10 - 24 would be -14, so the result is held at 0; break_lines still makes progress at that
  // width, one character per line.
  EXPECT_FLOAT_EQ(overlay::wrap_width(10), 0);
}

TEST(Overlay, PanelGeometry) {
  struct Case {
    std::size_t lines;
    int height;
    std::size_t shown;
    // Height is 78 + 22 per row: 8 lines give 254. From 9 lines on, eight are shown and the
    // ellipsis takes a ninth row, so 9 and 50 lines both give 276.
    bool more;
  } cases[] = {{0, 78, 0, false}, {1, 100, 1, false}, {8, 254, 8, false}, {9, 276, 8, true}, {50, 276, 8, true}};
  const int H = 720;
  for (const auto& c : cases) {
    const auto l = overlay::layout(c.lines, H);
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(l.height, c.height);
    EXPECT_EQ(l.top, H - c.height);
    EXPECT_EQ(l.shown, c.shown);
    EXPECT_EQ(l.more, c.more);
    EXPECT_EQ(l.title_y, l.top + 12);
    EXPECT_EQ(l.first_line_y, l.top + 38);
    if (c.more) EXPECT_EQ(l.ellipsis_y, l.first_line_y + 8 * 22);
    // The footer's 18-pixel line ends 12 pixels above the panel's bottom edge.
    EXPECT_EQ(l.footer_y + 18 + 12, H);
  }
}

TEST(Overlay, EightAndNineLineErrors) {
  std::string eight = "1\n2\n3\n4\n5\n6\n7\n8";
  // Asking for one line beyond the maximum lets layout tell a full panel from an overflowing one
  // without breaking the whole text. The text has no final line feed, which would count as a ninth
  // line.
  auto lines = overlay::break_lines(eight, overlay::wrap_width(640), overlay::MAX_LINES + 1);
  EXPECT_EQ(overlay::layout(lines.size(), 360).height, 254);
  lines = overlay::break_lines(eight + "\n9", overlay::wrap_width(640), overlay::MAX_LINES + 1);
  EXPECT_EQ(overlay::layout(lines.size(), 360).height, 276);
}

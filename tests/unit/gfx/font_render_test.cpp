// The built-in font as raylib draws and measures it: glyphs against the
// atlas, the pure metrics against raylib's, and pomki.measure_text.
#include <gtest/gtest.h>
#include <raylib.h>

#include <lua.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "base/embedded.hpp"
#include "gfx/font.hpp"
#include "gfx/font_lua.hpp"
#include "gfx/gfx.hpp"
#include "script/lua_bind.hpp"
#include "support/render_fixture.hpp"

using namespace std::string_literals;
using render_fixture::Frame;
using render_fixture::GfxLua;
using render_fixture::GfxRender;
using render_fixture::ink_of;
using render_fixture::same;
using render_fixture::str;

namespace {

// Every pixel of a drawn text is ink exactly where the atlas has ink for the
// glyph at that pen position: checks the loaded font, its advances and its tint.
TEST_F(GfxRender, TextMatchesTheAtlasGlyphByGlyph) {
  const auto png = embedded::find(font::ATLAS_PATH);
  ASSERT_TRUE(png);
  Image atlas = LoadImageFromMemory(".png", reinterpret_cast<const unsigned char*>(png->data()),
                                    static_cast<int>(png->size()));
  struct Case {
    std::string text;   // what is drawn
    std::string glyphs; // the glyph drawn for each code point, ' ' for none
  } cases[] = {{"Hi, (ok)!", "Hi, (ok)!"}, {"\u00e9\tx", "? x"}, {"AB\0CD"s, "AB"}, {"{|}~", "{|}~"}};
  for (const auto& c : cases) {
    draw([&] { gfx::text(ctx_, c.text, 0.5f, 2.4f, 10); });  // drawn at (1, 2)
    Frame f(target_);
    std::vector<bool> want(64 * 64, false);
    int pen = 1;
    std::size_t at = 0;
    for (char glyph : c.glyphs) {
      int bytes = 1;
      const int cp = font::next_codepoint(std::string_view(c.text).substr(at), bytes);
      at += static_cast<std::size_t>(bytes);
      const Rectangle cell = font::cell(static_cast<unsigned char>(glyph) - font::FIRST_CODE);
      for (int y = 0; y < font::CELL_H; ++y)
        for (int x = 0; x < font::CELL_W; ++x)
          if (GetImageColor(atlas, static_cast<int>(cell.x) + x, static_cast<int>(cell.y) + y).a != 0 && pen + x < 64)
            want[(2 + y) * 64 + pen + x] = true;
      pen += font::advance(cp);  // a tab advances like the '?' it is measured as
    }
    int mismatches = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const Color got = f.at(x, y);
        const Color exp = want[y * 64 + x] ? ink_of(10) : Color{0, 0, 0, 255};
        if (!same(got, exp) && ++mismatches <= 5) ADD_FAILURE() << c.glyphs << " at " << x << "," << y << " " << str(got);
      }
    EXPECT_EQ(mismatches, 0) << c.glyphs;
  }
  UnloadImage(atlas);
}

TEST_F(GfxRender, PureMetricsAgreeWithRaylibOverTheLoadedFont) {
  const char* texts[] = {"Game Over", "a\nbc", "()", "\u00e9", "x\ty", "Lua error", "fix & save to reload",
                         "\xe2\x82", "\n\n", "ab\ncdef\ng"};
  for (const char* t : texts) {
    for (float size : {12.0f, 18.0f, 24.0f}) {
      for (float spacing : {0.0f, 1.0f}) {
        const Vector2 r = MeasureTextEx(font_.get(), t, size, spacing);
        const auto m = font::measure(t, size, spacing);
        EXPECT_FLOAT_EQ(m.w, r.x) << t << " @" << size << "/" << spacing;
        EXPECT_FLOAT_EQ(m.h, r.y) << t << " @" << size << "/" << spacing;
      }
    }
  }
}

TEST_F(GfxLua, MeasureTextReturnsWidthAndHeight) {
  ASSERT_TRUE(font::register_measure_text(L_).ok());
  ASSERT_TRUE(lua::load(L_,
                        "local w, h = pomki.measure_text('Game Over'); assert(w == 52 and h == 12, w .. 'x' .. h)\n"
                        "w, h = pomki.measure_text('a\\nbc'); assert(w == 12 and h == 26)\n"
                        "w, h = pomki.measure_text(''); assert(w == 0 and h == 0)\n"
                        "assert(math.type(w) == 'integer')\n"
                        "local ok, e = pcall(pomki.measure_text, {}); assert(not ok and e:find('string expected'), e)",
                        "=measure")
                  .ok());
  auto r = lua::pcall(L_, 0, 0);
  EXPECT_TRUE(r.ok()) << r.error().display();
}

}  // namespace

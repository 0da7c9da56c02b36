// Real frames: a hidden raylib window (on the test display), drawing into a
// render texture with the engine's functions and reading the pixels back.
// raylib allows one window per process, so every windowed test lives here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <raylib.h>

#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script/api.hpp"
#include "script/assets.hpp"
#include "base/embedded.hpp"
#include "gfx/font.hpp"
#include "gfx/font_lua.hpp"
#include "gfx/gfx.hpp"
#include "gfx/gfx_lua.hpp"
#include "session/overlay.hpp"
#include "gfx/palette.hpp"
#include "gfx/quads.hpp"
#include "gfx/sprites.hpp"
#include "support/display.hpp"

using namespace std::string_literals;
using testing::HasSubstr;

namespace {

// Set once ensure_window has opened the window; the environment below closes the window only in
// that case.
bool g_window_opened = false;

// Runs before each suite that uses the fixture. The first call opens the window and later ones
// return at once, so all suites share it.
void ensure_window() {
  if (IsWindowReady()) return;
  // The display variables must be in the environment before InitWindow connects to the display.
  // Names without a value are left as they are, the others overwrite what was set.
  for (const auto& [name, value] : testing_support::display_env())
    if (value) setenv(name.c_str(), value->c_str(), 1);
  SetTraceLogLevel(LOG_WARNING);
  // Config flags take effect when the window is created, so this has to come before InitWindow.
  SetConfigFlags(FLAG_WINDOW_HIDDEN);
  InitWindow(64, 64, "gfx render test");
  // A failed start is not fatal here; SetUp checks IsWindowReady again and fails each test with a
  // message.
  g_window_opened = IsWindowReady();
}

// Closes the window after the last test of the program. Closing it in a suite's teardown would
// take the graphics context away from the suites that follow.
class WindowEnvironment : public testing::Environment {
 public:
  void TearDown() override {
    if (g_window_opened) CloseWindow();
  }
};
// The variable exists only so that the registration runs during static initialisation. GoogleTest
// takes ownership of the environment and deletes it.
[[maybe_unused]] const auto* const window_env = testing::AddGlobalTestEnvironment(new WindowEnvironment);

// Compares alpha as well, so a transparent pixel does not pass for an opaque one of the same
// colour.
bool same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

std::string str(Color c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a) + ")";
}

// Pixels of a render texture, top row first.
class Frame {
 public:
  // Copies the pixels from the GPU once, so later drawing does not change this frame. OpenGL keeps
  // render textures bottom row first; the flip makes y grow downwards as in the drawing calls.
  explicit Frame(const RenderTexture2D& t) : img_(LoadImageFromTexture(t.texture)) { ImageFlipVertical(&img_); }
  ~Frame() { UnloadImage(img_); }
  // The image is freed in the destructor, so a copy would free the same pixels twice.
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  Color at(int x, int y) const { return GetImageColor(img_, x, y); }
  int width() const { return img_.width; }
  int height() const { return img_.height; }
  // With POMKI_TEST_PNG_DIR set, frames are kept as PNGs to look at.
  void keep(const std::string& name) const {
    if (const char* dir = std::getenv("POMKI_TEST_PNG_DIR"))
      ExportImage(img_, (std::filesystem::path(dir) / (name + ".png")).string().c_str());
  }

 private:
  Image img_;
};

// Gives each test a fresh 64x64 target, the loaded font and a context pointing at both the font
// and clear_color_. Tests draw through draw() and then read the result with a Frame.
class GfxRender : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_window(); }

  void SetUp() override {
    // A fatal failure here skips the test body, but TearDown still runs, which is why it checks
    // the texture ids before unloading.
    ASSERT_TRUE(IsWindowReady()) << "no window on the test display";
    target_ = LoadRenderTexture(64, 64);
    ASSERT_NE(target_.id, 0u);
    font_ = font::load();
    // The context holds plain pointers into this fixture, so font_ and clear_color_ must stay
    // alive while anything draws through it.
    ctx_.font = &font_.get();
    ctx_.clear_color = &clear_color_;
  }
  void TearDown() override {
    // GPU objects are released while the window, and with it the graphics context, is still open.
    sheets_.clear();
    font_.reset();
    if (target_.id != 0) UnloadRenderTexture(target_);
    // Only tests that need a larger target load this one; for the others the id stays 0.
    if (big_.id != 0) UnloadRenderTexture(big_);
  }

  // Runs the body with the target bound. Ending texture mode flushes raylib's batch, so a Frame
  // must be taken after this returns and not inside the body.
  void draw(const std::function<void()>& body, const RenderTexture2D* into = nullptr) {
    BeginTextureMode(into ? *into : target_);
    // Starts from opaque black, so every pixel the body leaves alone reads (0,0,0,255) and nothing
    // remains from an earlier draw.
    ClearBackground(BLACK);
    body();
    EndTextureMode();
  }

  // A sheet whose tiles are filled with palette colours 1, 2, 3, ... and carry
  // a white marker pixel at their top-left corner.
  const Texture2D* make_sheet(int w, int h, int size) {
    Image img = GenImageColor(w, h, BLANK);
    // Numbers run along each row first: a 64x32 sheet with size 16 has 1 to 4 on top and 5 to 8
    // below. A partial tile at the right or bottom edge also takes a number.
    int k = 1;
    for (int y = 0; y < h; y += size)
      for (int x = 0; x < w; x += size, ++k) {
        ImageDrawRectangle(&img, x, y, size, size, palette::color(k));
        // The marker makes orientation visible: where it ends up after a draw tells whether the
        // tile was mirrored and along which axis.
        ImageDrawPixel(&img, x, y, WHITE);
      }
    int bytes = 0;
    // The sheet goes through PNG bytes so that it is loaded by sprites::load_texture, the function
    // under test, instead of being uploaded directly.
    unsigned char* png = ExportImageToMemory(img, ".png", &bytes);
    UnloadImage(img);
    auto tex = sprites::load_texture(std::string_view(reinterpret_cast<char*>(png), static_cast<std::size_t>(bytes)));
    // The encoded bytes are needed only until load_texture returns, and the buffer came from
    // raylib's allocator, so it goes back through MemFree.
    MemFree(png);
    if (!tex) return nullptr;
    // Each texture has its own heap allocation, so the pointer handed out stays valid when the
    // vector grows. It ends with TearDown, which clears the list.
    sheets_.push_back(std::make_unique<gpu::Texture>(std::move(tex)));
    return &sheets_.back()->get();
  }

  RenderTexture2D target_{};
  RenderTexture2D big_{};
  gpu::FontAtlas font_;
  std::int32_t clear_color_ = 0;
  gfx::Context ctx_;
  std::vector<std::unique_ptr<gpu::Texture>> sheets_;
};

Color ink_of(std::int32_t c) { return palette::color(c); }

TEST_F(GfxRender, ClearFillsWithThePaletteAndKeepsTheIndexUnchecked) {
  struct Case {
    std::int32_t index;
    Color want;
  } cases[] = {{1, palette::color(1)}, {15, palette::color(15)}, {16, palette::MISSING}, {-1, palette::MISSING}};
  // Every case gets its own draw and readback, so the colour seen belongs to that index alone.
  for (const auto& c : cases) {
    draw([&] { gfx::clear(ctx_, c.index); });
    Frame f(target_);
    EXPECT_TRUE(same(f.at(0, 0), c.want)) << c.index << " " << str(f.at(0, 0));
    // Together with (0,0) this probes opposite corners, which a fill of only part of the target
    // would miss.
    EXPECT_TRUE(same(f.at(63, 63), c.want)) << c.index;
    // gfx::clear writes through ctx_.clear_color, and the value must arrive as given, including -1
    // and 16.
    EXPECT_EQ(clear_color_, c.index);
  }
}

TEST_F(GfxRender, ShapesLandOnRoundedPixels) {
  draw([&] {
    gfx::rect(1.5f, 2.5f, 10, 10, 7);         // outline from (2,3) to (11,12)
    gfx::rect_fill(20.4f, 20.6f, 4, 3, 8);    // x 20..23, y 21..23
    gfx::pixel(-0.5f, 0, 7);                  // lands at (-1,0): outside
    gfx::pixel(30.5f, 2.4f, 11);              // (31,2)
    // Both ends round to row 5, so the line is horizontal and rows 4 and 6 must stay black.
    gfx::line(40, 5.4f, 50, 5, 12);
    gfx::circ_fill(50.5f, 50, 4, 9);          // centre (51,50)
    gfx::circ(20, 50, 6, 14);
    gfx::pixel(33, 2, 99);                    // out-of-range colour: magenta
    // A negative width extends to the left of x 50, and column 50 itself stays black: 50 - 4 = 46
    // is the first column and 49 the last.
    gfx::rect(50, 20, -4, 2, 7);              // spans x 46..49, y 20..21
    gfx::rect(60, 60, 0, 3, 7);               // no width: nothing
  });
  Frame f(target_);
  f.keep("shapes");
  const Color black{0, 0, 0, 255};
  struct Px {
    int x, y;
    Color want;
  } expect[] = {
      {2, 3, ink_of(7)},   {11, 3, ink_of(7)},  {2, 12, ink_of(7)},  {11, 12, ink_of(7)}, {6, 3, ink_of(7)},
      {2, 8, ink_of(7)},   {1, 3, black},       {12, 3, black},      {2, 13, black},      {2, 2, black},
      {6, 8, black},       {20, 21, ink_of(8)}, {23, 23, ink_of(8)}, {24, 21, black},     {20, 24, black},
      {19, 21, black},     {20, 20, black},     {0, 0, black},       {31, 2, ink_of(11)}, {30, 2, black},
      {31, 3, black},      {45, 5, ink_of(12)}, {45, 4, black},      {45, 6, black},      {51, 50, ink_of(9)},
      {48, 50, ink_of(9)}, {56, 50, black},     {51, 55, black},     {20, 50, black},     {33, 2, palette::MISSING},
      {46, 20, ink_of(7)}, {49, 21, ink_of(7)}, {50, 20, black},     {45, 20, black},     {60, 60, black},
  };
  // Uses EXPECT, so one run lists every wrong pixel with its position and the colour found.
  for (const auto& p : expect) EXPECT_TRUE(same(f.at(p.x, p.y), p.want)) << p.x << "," << p.y << " " << str(f.at(p.x, p.y));
  // The circle outline has ink about 6 pixels from its centre.
  int ring = 0;
  for (int y = 40; y < 61; ++y)
    for (int x = 10; x < 31; ++x) ring += same(f.at(x, y), ink_of(14));
  // The limit is well under the circumference of about 37 pixels, so it checks that a ring exists
  // without fixing its exact pixels.
  EXPECT_GT(ring, 20);
}

// Every pixel of a drawn text is ink exactly where the atlas has ink for the
// glyph at that pen position: checks the loaded font, its advances and its tint.
TEST_F(GfxRender, TextMatchesTheAtlasGlyphByGlyph) {
  const auto png = embedded::find(font::ATLAS_PATH);
  ASSERT_TRUE(png);
  // Decodes the atlas a second time on the CPU, so the expected ink does not depend on the texture
  // that font_ uploaded.
  Image atlas = LoadImageFromMemory(".png", reinterpret_cast<const unsigned char*>(png->data()),
                                    static_cast<int>(png->size()));
  // The cases cover plain text, code points without a glyph of their own, text cut at a NUL and
  // the last characters of the font. In the NUL case, ink after "AB" counts as a mismatch.
  struct Case {
    std::string text;   // what is drawn
    std::string glyphs; // the glyph drawn for each code point, ' ' for none
  } cases[] = {{"Hi, (ok)!", "Hi, (ok)!"}, {"\u00e9\tx", "? x"}, {"AB\0CD"s, "AB"}, {"{|}~", "{|}~"}};
  for (const auto& c : cases) {
    draw([&] { gfx::text(ctx_, c.text, 0.5f, 2.4f, 10); });  // drawn at (1, 2)
    Frame f(target_);
    std::vector<bool> want(64 * 64, false);
    // The pen starts at x 1 because 0.5 rounds up; rows start at 2 because 2.4 rounds down.
    int pen = 1;
    std::size_t at = 0;
    for (char glyph : c.glyphs) {
      int bytes = 1;
      const int cp = font::next_codepoint(std::string_view(c.text).substr(at), bytes);
      at += static_cast<std::size_t>(bytes);
      const Rectangle cell = font::cell(static_cast<unsigned char>(glyph) - font::FIRST_CODE);
      // The check on pen + x keeps ink beyond the right edge from being written into the start of
      // the next row of the flat array.
      for (int y = 0; y < font::CELL_H; ++y)
        for (int x = 0; x < font::CELL_W; ++x)
          if (GetImageColor(atlas, static_cast<int>(cell.x) + x, static_cast<int>(cell.y) + y).a != 0 && pen + x < 64)
            want[(2 + y) * 64 + pen + x] = true;
      // The advance comes from the code point and not from the glyph: the tab is listed as a
      // space, whose advance is 4, but moves the pen by 6. In the second case the pen goes 1, 7,
      // 13, so x is drawn at 13.
      pen += font::advance(cp);  // a tab advances like the '?' it is measured as
    }
    int mismatches = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const Color got = f.at(x, y);
        const Color exp = want[y * 64 + x] ? ink_of(10) : Color{0, 0, 0, 255};
        // All wrong pixels are counted but only the first five are printed, so a shifted text does
        // not flood the log.
        if (!same(got, exp) && ++mismatches <= 5) ADD_FAILURE() << c.glyphs << " at " << x << "," << y << " " << str(got);
      }
    EXPECT_EQ(mismatches, 0) << c.glyphs;
  }
  UnloadImage(atlas);
}

// Compares two calculations of the same size: font::measure, which is given no font, and raylib's
// measurement of the loaded one. A change to the advances or line spacing on one side only shows
// up here.
TEST_F(GfxRender, PureMetricsAgreeWithRaylibOverTheLoadedFont) {
  // The texts include empty lines, a tab, a letter outside the font and a truncated UTF-8
  // sequence. None contains a NUL, since raylib reads a C string.
  const char* texts[] = {"Game Over", "a\nbc", "()", "\u00e9", "x\ty", "Lua error", "fix & save to reload",
                         "\xe2\x82", "\n\n", "ab\ncdef\ng"};
  for (const char* t : texts) {
    // Covers the font's own size 12 and the scales 1.5 and 2.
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

TEST_F(GfxRender, SpriteTilesAndMirroring) {
  const Texture2D* sheet = make_sheet(64, 32, 16);
  // gfx draws nothing without a sheet, so a failed load would otherwise appear as many unrelated
  // pixel errors.
  ASSERT_NE(sheet, nullptr);
  ctx_.sheet = sheet;
  ctx_.sprite_size = 16;
  const Color white{255, 255, 255, 255}, black{0, 0, 0, 255};
  struct Px {
    int x, y;
    Color want;
  };
  // The sheet has four columns and two rows and indexes start at 1: index 4 is column 3 of row 0,
  // index 5 is column 0 of row 1, and 9 is past the last tile. In the stretched case the marker
  // doubles to 2x2 pixels and, mirrored, covers x 30 to 31 and y 0 to 1.
  struct Case {
    const char* name;
    std::function<void()> draw;
    std::vector<Px> pixels;
  } cases[] = {
      {"index 4 is the top-right tile", [&] { gfx::spr(ctx_, 4, 0.4f, 0); }, {{0, 0, white}, {8, 8, ink_of(4)}, {16, 0, black}}},
      {"index 5 starts the second row", [&] { gfx::spr(ctx_, 5, 10, 10); }, {{10, 10, white}, {25, 25, ink_of(5)}, {26, 26, black}}},
      {"index 9 draws nothing", [&] { gfx::spr(ctx_, 9, 0, 0); }, {{0, 0, black}, {8, 8, black}}},
      {"index 0 draws nothing", [&] { gfx::spr(ctx_, 0, 0, 0); }, {{0, 0, black}, {8, 8, black}}},
      {"rounded position", [&] { gfx::spr(ctx_, 1, 2.5f, -0.4f); }, {{3, 0, white}, {2, 0, black}, {18, 5, ink_of(1)}, {19, 5, black}}},
      {"flip_x mirrors left to right", [&] { gfx::spr_ex(ctx_, 1, 0, 0, true, false); },
       {{15, 0, white}, {0, 0, ink_of(1)}, {15, 15, ink_of(1)}, {16, 0, black}}},
      {"flip_y mirrors top to bottom", [&] { gfx::spr_ex(ctx_, 2, 0, 0, false, true); },
       {{0, 15, white}, {0, 0, ink_of(2)}, {0, 16, black}}},
      {"both flips", [&] { gfx::spr_ex(ctx_, 3, 0, 0, true, true); }, {{15, 15, white}, {0, 0, ink_of(3)}}},
      {"sspr at its own size", [&] { gfx::sspr(ctx_, 16, 0, 8, 8, 30.5f, 30); },
       {{31, 30, white}, {38, 37, ink_of(2)}, {39, 30, black}, {31, 38, black}}},
      {"sspr_ex stretches and mirrors", [&] { gfx::sspr_ex(ctx_, 0, 0, 16, 16, 0, 0, 32, 32, true, false); },
       {{31, 0, white}, {30, 1, white}, {29, 0, ink_of(1)}, {0, 31, ink_of(1)}, {32, 0, black}}},
  };
  for (const auto& c : cases) {
    // The stored lambdas only run here, each on a cleared target, so cases may reuse the same
    // pixels.
    draw(c.draw);
    Frame f(target_);
    for (const auto& p : c.pixels)
      EXPECT_TRUE(same(f.at(p.x, p.y), p.want)) << c.name << " at " << p.x << "," << p.y << " " << str(f.at(p.x, p.y));
  }
  // Without a sheet every sprite call draws nothing.
  ctx_.sheet = nullptr;
  // All four calls go into one frame; had any of them drawn tile 1 at the origin, the pixel (8,8)
  // would not be black.
  draw([&] {
    gfx::spr(ctx_, 1, 0, 0);
    gfx::spr_ex(ctx_, 1, 0, 0, true, true);
    gfx::sspr(ctx_, 0, 0, 16, 16, 0, 0);
    gfx::sspr_ex(ctx_, 0, 0, 16, 16, 0, 0, 16, 16, false, false);
  });
  Frame f(target_);
  EXPECT_TRUE(same(f.at(0, 0), black));
  EXPECT_TRUE(same(f.at(8, 8), black));
}

// The quads pushed straight into the batch must give raylib's own pixels:
// mirrored and fractional sources, negative sizes, textures and shapes
// interleaved in one batch, under a camera transform.
TEST_F(GfxRender, QuadsDrawWhatRaylibsCallsDraw) {
  const Texture2D* sheet = make_sheet(64, 32, 16);
  ASSERT_NE(sheet, nullptr);
  // A negative source width or height means mirrored. The last entry combines mirroring on both
  // axes with fractional coordinates.
  const Rectangle sources[] = {{0, 0, 16, 16}, {16, 0, -16, 16}, {0, 16, 16, -16}, {8.5f, 3.25f, -12, -9.5f}};
  const Rectangle dests[] = {{3, 4, 16, 16}, {10.5f, 7.25f, 20, -12}, {-5, 50, -16, 8}, {40, 40, 9.75f, 30}};
  const Rectangle rects[] = {{1, 1, 5, 7}, {20.5f, 3, -6, 9}, {30, 60, 10, -4}, {50, 10, 0.5f, 0.5f}};
  // The reference picture needs its own target because draw() clears the one it uses, and both
  // pictures must exist for the comparison.
  RenderTexture2D theirs = LoadRenderTexture(64, 64);
  // Draws the same sequence with either set of functions: 16 textured quads, one for each pair of
  // source and destination, with a rectangle after every second one.
  auto scene = [&](bool ours) {
    int k = 0;
    for (const Rectangle& src : sources)
      for (const Rectangle& dst : dests) {
        // Every third quad is tinted, so a colour that leaks from one quad into the next changes
        // the picture.
        const Color tint = (++k % 3 == 0) ? palette::color(12) : WHITE;
        if (ours) quads::texture(*sheet, src, dst, tint);
        else DrawTexturePro(*sheet, src, dst, Vector2{0, 0}, 0, tint);
        if (k % 2) continue;
        // The counter is even here, so k / 2 runs from 1 to 8 and each of the four rectangles is
        // drawn twice: k = 2 picks index 1 and k = 8 picks index 0.
        const Rectangle& r = rects[k / 2 % 4];
        if (ours) quads::rectangle(r, palette::color(k));
        else DrawRectanglePro(r, Vector2{0, 0}, 0, palette::color(k));
      }
  };
  for (bool zoomed : {false, true}) {
    // The offset of (3,2) applies in both rounds, so even the plain one goes through a transform
    // that is not the identity.
    const Camera2D camera{Vector2{3, 2}, Vector2{0, 0}, 0, zoomed ? 1.5f : 1.0f};
    for (bool ours : {false, true}) {
      draw(
          [&] {
            // The camera has to start inside draw(), because entering texture mode resets the
            // matrices.
            BeginMode2D(camera);
            scene(ours);
            EndMode2D();
          },
          ours ? &target_ : &theirs);
    }
    Frame want(theirs), got(target_);
    int differing = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) differing += !same(want.at(x, y), got.at(x, y));
    // No tolerance is allowed: both sides run on the same driver, so equal vertices must give
    // equal pixels.
    EXPECT_EQ(differing, 0) << (zoomed ? "zoomed" : "plain");
    got.keep(zoomed ? "quads_zoomed" : "quads_plain");
  }
  UnloadRenderTexture(theirs);
}

TEST_F(GfxRender, PartialTilesOfASheetThatIsNoMultipleOfTheSize) {
  const Texture2D* sheet = make_sheet(40, 40, 16);  // tiles at x 0,16,32 and y 0,16,32
  ASSERT_NE(sheet, nullptr);
  ctx_.sheet = sheet;
  // gfx counts only the two whole columns of 16 in a width of 40. Index 5 is therefore column 0 of
  // row 2, at y 32, and index 7 would start at y 48, below the sheet.
  draw([&] {
    gfx::spr(ctx_, 5, 0, 0);   // the tile at (0, 32): only its upper 8 rows lie in the sheet
    gfx::spr(ctx_, 7, 32, 32); // nothing
  });
  Frame f(target_);
  EXPECT_TRUE(same(f.at(0, 0), Color{255, 255, 255, 255}));
  // make_sheet numbered the partial third column too, so (0,32) holds colour 7.
  EXPECT_TRUE(same(f.at(5, 7), ink_of(7))) << str(f.at(5, 7));
  // (40,40) lies inside the square that index 7 would have covered.
  EXPECT_TRUE(same(f.at(40, 40), Color{0, 0, 0, 255}));
}

// The inputs fail at different points: bytes without a signature, no bytes at all, and a correct
// signature followed by data that cannot be decoded. Each must name its own cause.
TEST_F(GfxRender, BrokenSheetIsReportedAndGivesNone) {
  struct Case {
    std::string bytes;
    const char* cause;
  } cases[] = {{"this is not an image\n", "no PNG signature"}, {"", "empty"}, {"\x89PNG\r\n\x1a\n garbage", "damaged"}};
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const auto tex = sprites::load_texture(c.bytes);
    // Ends the capture begun above. The two calls have to stay paired within each round, since
    // only one capture can be active at a time.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(tex);
    EXPECT_THAT(err, HasSubstr("[pomki] failed to decode sprites.png: "));
    EXPECT_THAT(err, HasSubstr(c.cause));
  }
}

TEST_F(GfxRender, ErrorPanelGeometryAndColours) {
  // The panel is taller than the 64 pixel target, so this test draws into a texture of 640x360,
  // which TearDown releases.
  big_ = LoadRenderTexture(640, 360);
  ASSERT_NE(big_.id, 0u);
  // Nine lines, one more than the panel shows, so that the ellipsis row appears.
  const std::string text =
      "_draw: main.lua:3: attempt to call a nil value (field 'boom')\n2\n3\n4\n5\n6\n7\n8\n9 is not shown";
  draw([&] { overlay::draw(font_.get(), text, 640, 360); }, &big_);
  Frame f(big_);
  f.keep("overlay");
  const overlay::Layout l = overlay::layout(9, 360);
  // Row 84 is where the panel starts. The test stops if this differs, because the following probes
  // are relative to it.
  ASSERT_EQ(l.top, 360 - 276);
  EXPECT_TRUE(same(f.at(320, l.top - 1), Color{0, 0, 0, 255}));
  EXPECT_TRUE(same(f.at(0, l.top), overlay::BORDER));
  // The border is two rows thick, at top and top + 1, and reaches both side edges.
  EXPECT_TRUE(same(f.at(639, l.top + 1), overlay::BORDER));
  // The background is blended over the black frame at alpha 235.
  const Color bg = f.at(639, l.top + 2);
  // Expected red is 30 * 235 / 255, about 27.6, and green and blue about 9.2. The tolerance of 1.5
  // allows for rounding in the blending.
  EXPECT_NEAR(bg.r, 30 * 235 / 255.0, 1.5);
  EXPECT_NEAR(bg.g, 10 * 235 / 255.0, 1.5);
  EXPECT_NEAR(bg.b, 10 * 235 / 255.0, 1.5);
  EXPECT_TRUE(same(f.at(639, 359), bg));

  // Counts pixels of exactly one colour, with the end row and end column excluded. Softened edge
  // pixels would not be counted.
  auto count = [&](int y0, int y1, int x0, int x1, Color c) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += same(f.at(x, y), c);
    return n;
  };
  // Title, eight message lines and the footer, each in its own colour and row band.
  EXPECT_GT(count(l.title_y, l.title_y + 18, 12, 100, overlay::TITLE_COLOR), 30);
  // The 12 columns at the left are a margin and hold no title ink.
  EXPECT_EQ(count(l.title_y, l.title_y + 18, 0, 12, overlay::TITLE_COLOR), 0);
  for (int i = 0; i < 8; ++i) {
    // Lines are 22 rows apart and each band is 18 high, so the bands do not overlap and every line
    // has to supply its own ink.
    const int y = l.first_line_y + 22 * i;
    EXPECT_GT(count(y, y + 18, 12, 640, overlay::LINE_COLOR), 5) << "line " << i;
  }
  EXPECT_GT(count(l.footer_y, l.footer_y + 18, 12, 640, overlay::FOOTER_COLOR), 100);
  // The "…" line: three separate dots on one row, not a question mark.
  int dots = 0, ink_rows = 0;
  for (int y = l.ellipsis_y; y < l.ellipsis_y + 18; ++y) {
    int runs = 0;
    bool prev = false;
    for (int x = 12; x < 30; ++x) {
      const bool on = same(f.at(x, y), overlay::LINE_COLOR);
      // Counts the places where ink begins, so a dot several pixels wide is still one run.
      runs += on && !prev;
      prev = on;
    }
    if (runs) {
      ++ink_rows;
      // Keeps the number of runs of the last row with ink. The limit on ink_rows below excludes a
      // taller glyph that happens to end in such a row.
      dots = runs;
    }
  }
  EXPECT_EQ(dots, 3);
  EXPECT_LE(ink_rows, 2);
  // The footer's middle dot is one small dot at mid-height, where the font alone would draw '?'.
  const int dot_x = 12 + static_cast<int>(overlay::line_width("fix & save to reload   "));
  // The start values lie outside the 18 rows scanned, so the first ink pixel replaces both.
  // Without any ink the two row checks would pass, which is why dot_ink is checked first.
  int dot_ink = 0, top_ink_row = 99, bottom_ink_row = -1;
  // Nine columns are one character at this size: an advance of 6 scaled by 18 / 12.
  for (int y = l.footer_y; y < l.footer_y + 18; ++y)
    for (int x = dot_x; x < dot_x + 9; ++x)
      if (same(f.at(x, y), overlay::FOOTER_COLOR)) {
        ++dot_ink;
        top_ink_row = std::min(top_ink_row, y - l.footer_y);
        bottom_ink_row = std::max(bottom_ink_row, y - l.footer_y);
      }
  EXPECT_GT(dot_ink, 0);
  EXPECT_LE(dot_ink, 4);
  EXPECT_GE(top_ink_row, 6);
  EXPECT_LE(bottom_ink_row, 9);
}

TEST_F(GfxRender, FpsCounterIsGreenAtTheTopLeft) {
  draw([&] { overlay::draw_fps(font_.get(), 60); });
  Frame f(target_);
  int top = 0, below = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) (y < 12 ? top : below) += same(f.at(x, y), overlay::FPS_COLOR);
  // The counter has to fit in the first 12 rows, the height of one text line at the font's own
  // size; the second count proves that no ink lies lower.
  EXPECT_GT(top, 30);
  EXPECT_EQ(below, 0);
}

// The Lua side, in a real state with the script-facing tables.
class GfxLua : public GfxRender {
 protected:
  // The base comes first because the Lua tests draw with its target, font and context.
  void SetUp() override {
    GfxRender::SetUp();
    state_ = assets::new_state();
    L_ = state_.get();
    ASSERT_TRUE(api::setup_api(L_, false).ok());
  }
  void TearDown() override {
    // The Lua state is closed before the base frees the textures and font that the bound functions
    // work with.
    state_.reset();
    GfxRender::TearDown();
  }
  Status run(const std::string& src) { return run_into(target_, src); }
  // Loads the source, runs it once so that it defines _draw, then calls _draw with the drawing
  // functions bound. The first error found is returned.
  Status run_into(const RenderTexture2D& t, const std::string& src) {
    if (auto s = lua::load(L_, src, "=test"); !s) return s;
    // Both early returns come before texture mode begins, so a script that fails to load leaves no
    // target bound.
    if (auto s = lua::pcall(L_, 0, 0); !s) return s;
    BeginTextureMode(t);
    ClearBackground(BLACK);
    Status out;
    {
      // The inner block ends the scope, and with it the use of the bound functions, before the
      // target is released. FunctionsDieWithTheirScope depends on this.
      api::Scope scope(L_);
      (void)gfx::bind_draw_functions(scope, ctx_);
      out = scope.call_global("_draw", 1.0 / 60);
    }
    // Reached after a failed callback too, because call_global reports the error as a value; the
    // next draw therefore starts with texture mode closed.
    EndTextureMode();
    return out;
  }
  assets::State state_;
  lua_State* L_ = nullptr;
};

TEST_F(GfxLua, DrawScopeDrawsThroughTheWrappedFunctions) {
  const Texture2D* sheet = make_sheet(64, 32, 16);
  // Must be set before run(), which binds the functions to this context and calls them at once.
  ctx_.sheet = sheet;
  auto s = run(R"(
    function _draw(dt)
      gfx.clear(gfx.COLOR_DARK_BLUE)
      gfx.rect(1.5, 2.5, 10, 10, 7)
      gfx.pixel(1, 20, 7, "extra arguments are ignored")
      gfx.rect_fill(30, 30, 2, 2, 8.0)
      gfx.spr_ex(1, 40, 40, true, false)
      gfx.text("A", 20, 0, 10)
    end)");
  ASSERT_TRUE(s.ok()) << s.error().display();
  Frame f(target_);
  // The named constant in the script has to reach gfx::clear as index 1.
  EXPECT_EQ(clear_color_, 1);
  EXPECT_TRUE(same(f.at(0, 0), palette::color(1)));
  EXPECT_TRUE(same(f.at(2, 3), ink_of(7)));
  EXPECT_TRUE(same(f.at(1, 20), ink_of(7)));
  EXPECT_TRUE(same(f.at(30, 30), ink_of(8)));
  // With flip_x the marker moves from column 0 to column 15 of the tile, so x is 40 + 15.
  EXPECT_TRUE(same(f.at(55, 40), Color{255, 255, 255, 255}));
  int text_ink = 0;
  // The area is one 6x12 character cell at the position given to gfx.text.
  for (int y = 0; y < 12; ++y)
    for (int x = 20; x < 26; ++x) text_ink += same(f.at(x, y), ink_of(10));
  EXPECT_GT(text_ink, 8);
}

// Covers a missing argument, which is reported as nil, wrong types for strings and booleans, and a
// number too large for a 32-bit colour index. The name in the message must include the table, as
// the script wrote it.
TEST_F(GfxLua, ArgumentErrorsReachTheScript) {
  struct Case {
    const char* call;
    const char* want;
  } cases[] = {
      {"gfx.rect(1, 2, 3, 4)", "bad argument #5 to 'gfx.rect' (number expected, got nil)"},
      {"gfx.text(42, 0, 0, 7)", "bad argument #1 to 'gfx.text' (string expected, got number)"},
      {"gfx.spr_ex(1, 0, 0, 1, 0)", "bad argument #4 to 'gfx.spr_ex' (boolean expected, got number)"},
      {"gfx.sspr_ex(0, 0, 1, 1, 0, 0, 1, 1, false)", "bad argument #10 to 'gfx.sspr_ex' (boolean expected, got nil)"},
      {"gfx.clear(2^40)", "bad argument #1"},
  };
  for (const auto& c : cases) {
    auto s = run("function _draw() " + std::string(c.call) + " end");
    // The run must have failed before its error is read.
    ASSERT_FALSE(s.ok()) << c.call;
    EXPECT_THAT(s.error().display(), HasSubstr(c.want)) << c.call;
    EXPECT_THAT(s.error().display(), HasSubstr("test:1")) << "raised at the script's line: " << c.call;
  }
}

TEST_F(GfxLua, FunctionsDieWithTheirScope) {
  auto s = run("function _draw() saved = gfx.rect; gfx.rect(0, 0, 1, 1, 7) end");
  ASSERT_TRUE(s.ok()) << s.error().display();
  // One call uses the saved copy, the other looks the function up in gfx again; both must be
  // refused once run() has returned.
  for (const char* later : {"saved(0, 0, 1, 1, 7)", "gfx.pixel(0, 0, 7)"}) {
    ASSERT_TRUE(lua::load(L_, later, "=later").ok());
    auto r = lua::pcall(L_, 0, 0);
    ASSERT_FALSE(r.ok()) << later;
    EXPECT_THAT(r.error().display(), HasSubstr(std::string(lua::kDestructedCallback))) << later;
  }
}

TEST_F(GfxLua, AReplacedGfxTableStopsTheCallback) {
  // The assignment happens when the chunk runs, ahead of the scope in run_into that binds the
  // functions into the table.
  auto s = run("gfx = 5; drawn = false; function _draw() drawn = true end");
  ASSERT_FALSE(s.ok());
  lua_getglobal(L_, "drawn");
  EXPECT_FALSE(lua_toboolean(L_, -1));
  // Takes the value pushed by lua_getglobal off again, leaving the stack as it was.
  lua_pop(L_, 1);
}

TEST_F(GfxLua, MeasureTextReturnsWidthAndHeight) {
  // The function has to be registered before the chunk below looks it up in pomki.
  ASSERT_TRUE(font::register_measure_text(L_).ok());
  // The checks are Lua asserts, so a wrong value arrives as an error from pcall. "Game Over" is
  // eight letters of 6 and a space of 4, which gives 52; two lines give 12 + 14 = 26. The check
  // with math.type is needed because 0 == 0.0 holds in Lua.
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

// Sprites from a real sheet texture: tiles by index, mirroring, source
// rectangles, partial tiles and sheets that fail to decode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <raylib.h>

#include <functional>
#include <string>
#include <vector>

#include "gfx/gfx.hpp"
#include "gfx/palette.hpp"
#include "gfx/quads.hpp"
#include "gfx/sprites.hpp"
#include "support/render_fixture.hpp"

using render_fixture::Frame;
using render_fixture::GfxRender;
using render_fixture::ink_of;
using render_fixture::same;
using render_fixture::str;
using testing::HasSubstr;

namespace {

// The expected pixels read each tile as its own ink with one white pixel in the top-left corner.
// That lone corner shows the orientation: flip_x moves it from (0, 0) to (15, 0), flip_y to (0,
// 15). A 64x32 sheet at size 16 has four columns and two rows, so indices 1 to 8 name a tile while
// 0 and 9 lie just outside.
TEST_F(GfxRender, SpriteTilesAndMirroring) {
  const Texture2D* sheet = make_sheet(64, 32, 16);
  ASSERT_NE(sheet, nullptr);
  ctx_.sheet = sheet;
  ctx_.sprite_size = 16;
  const Color white{255, 255, 255, 255}, black{0, 0, 0, 255};
  // Points just past an edge, such as (26, 26) for a tile drawn at (10, 10), pin down the drawn
  // size as well as the colour.
  struct Px {
    int x, y;
    Color want;
  };
  // Positions are rounded: 30.5 becomes 31, so the 8x8 sspr covers x 31 to 38 and y 30 to 37. The
  // sspr_ex case doubles the tile, so its white texel becomes a 2x2 block, which the mirroring
  // puts at x 30 and 31.
  struct Case {
    const char* name;
    std::function<void()> draw;
    std::vector<Px> pixels;
  } cases[] = {
      {"index 4 is the top-right tile", [&] { gfx::spr(ctx_, grid(), 4, 0.4f, 0); }, {{0, 0, white}, {8, 8, ink_of(4)}, {16, 0, black}}},
      {"index 5 starts the second row", [&] { gfx::spr(ctx_, grid(), 5, 10, 10); }, {{10, 10, white}, {25, 25, ink_of(5)}, {26, 26, black}}},
      {"index 9 draws nothing", [&] { gfx::spr(ctx_, grid(), 9, 0, 0); }, {{0, 0, black}, {8, 8, black}}},
      {"index 0 draws nothing", [&] { gfx::spr(ctx_, grid(), 0, 0, 0); }, {{0, 0, black}, {8, 8, black}}},
      {"rounded position", [&] { gfx::spr(ctx_, grid(), 1, 2.5f, -0.4f); }, {{3, 0, white}, {2, 0, black}, {18, 5, ink_of(1)}, {19, 5, black}}},
      {"flip_x mirrors left to right", [&] { gfx::spr_ex(ctx_, grid(), 1, 0, 0, true, false); },
       {{15, 0, white}, {0, 0, ink_of(1)}, {15, 15, ink_of(1)}, {16, 0, black}}},
      {"flip_y mirrors top to bottom", [&] { gfx::spr_ex(ctx_, grid(), 2, 0, 0, false, true); },
       {{0, 15, white}, {0, 0, ink_of(2)}, {0, 16, black}}},
      {"both flips", [&] { gfx::spr_ex(ctx_, grid(), 3, 0, 0, true, true); }, {{15, 15, white}, {0, 0, ink_of(3)}}},
      {"sspr at its own size", [&] { gfx::sspr(ctx_, 16, 0, 8, 8, 30.5f, 30); },
       {{31, 30, white}, {38, 37, ink_of(2)}, {39, 30, black}, {31, 38, black}}},
      {"sspr_ex stretches and mirrors", [&] { gfx::sspr_ex(ctx_, 0, 0, 16, 16, 0, 0, 32, 32, true, false); },
       {{31, 0, white}, {30, 1, white}, {29, 0, ink_of(1)}, {0, 31, ink_of(1)}, {32, 0, black}}},
  };
  for (const auto& c : cases) {
    // All cases share one target, so each draw has to start from black: the index 9 case expects
    // black at (0, 0), where the index 4 case left white.
    draw(c.draw);
    Frame f(target_);
    for (const auto& p : c.pixels)
      EXPECT_TRUE(same(f.at(p.x, p.y), p.want)) << c.name << " at " << p.x << "," << p.y << " " << str(f.at(p.x, p.y));
  }
  // Without a sheet every sprite call draws nothing.
  ctx_.sheet = nullptr;
  // The last case of the table left ink at (0, 0) and (8, 8), so black there also shows that
  // nothing of it remains.
  draw([&] {
    gfx::spr(ctx_, grid(), 1, 0, 0);
    gfx::spr_ex(ctx_, grid(), 1, 0, 0, true, true);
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
  const Rectangle sources[] = {{0, 0, 16, 16}, {16, 0, -16, 16}, {0, 16, 16, -16}, {8.5f, 3.25f, -12, -9.5f}};
  const Rectangle dests[] = {{3, 4, 16, 16}, {10.5f, 7.25f, 20, -12}, {-5, 50, -16, 8}, {40, 40, 9.75f, 30}};
  const Rectangle rects[] = {{1, 1, 5, 7}, {20.5f, 3, -6, 9}, {30, 60, 10, -4}, {50, 10, 0.5f, 0.5f}};
  // This raylib handle belongs to the test, which must unload it. The checks after this point are
  // EXPECTs, so a mismatch still reaches the unload.
  RenderTexture2D theirs = LoadRenderTexture(64, 64);
  // Both paths must issue the same quads in the same order. k restarts at 0 on each call, so tints
  // and rectangles agree between the two runs.
  auto scene = [&](bool ours) {
    int k = 0;
    for (const Rectangle& src : sources)
      for (const Rectangle& dst : dests) {
        const Color tint = (++k % 3 == 0) ? palette::color(12) : WHITE;
        if (ours) quads::texture(*sheet, src, dst, tint);
        else DrawTexturePro(*sheet, src, dst, Vector2{0, 0}, 0, tint);
        // A rectangle follows only the even k, which gives two textures and then a shape
        // throughout. For k = 2, 4, 6, 8 the index below is 1, 2, 3, 0, so the sixteen textures
        // bring in each rectangle twice.
        if (k % 2) continue;
        const Rectangle& r = rects[k / 2 % 4];
        if (ours) quads::rectangle(r, palette::color(k));
        else DrawRectanglePro(r, Vector2{0, 0}, 0, palette::color(k));
      }
  };
  for (bool zoomed : {false, true}) {
    // A point lands at its position times the zoom plus the offset: when zoomed, (10.5, 7.25) goes
    // to (18.75, 12.875), so fractional edges are compared too.
    const Camera2D camera{Vector2{3, 2}, Vector2{0, 0}, 0, zoomed ? 1.5f : 1.0f};
    for (bool ours : {false, true}) {
      draw(
          [&] {
            BeginMode2D(camera);
            scene(ours);
            EndMode2D();
          },
          ours ? &target_ : &theirs);
    }
    Frame want(theirs), got(target_);
    // Counting first gives one failure per zoom instead of up to 4096.
    int differing = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) differing += !same(want.at(x, y), got.at(x, y));
    EXPECT_EQ(differing, 0) << (zoomed ? "zoomed" : "plain");
    got.keep(zoomed ? "quads_zoomed" : "quads_plain");
  }
  UnloadRenderTexture(theirs);
}

// The grid counts whole columns only, 40 / 16 = 2, while make_sheet also numbers the cut-off third
// one. Index 5 is therefore column 0 of the third row, where the sheet holds the ink of its
// seventh tile. Index 7 would start at y 48, below the sheet.
TEST_F(GfxRender, PartialTilesOfASheetThatIsNoMultipleOfTheSize) {
  const Texture2D* sheet = make_sheet(40, 40, 16);  // tiles at x 0,16,32 and y 0,16,32
  ASSERT_NE(sheet, nullptr);
  ctx_.sheet = sheet;
  draw([&] {
    gfx::spr(ctx_, grid(), 5, 0, 0);   // the tile at (0, 32): only its upper 8 rows lie in the sheet
    gfx::spr(ctx_, grid(), 7, 32, 32); // nothing
  });
  // Row 7 is the last one backed by the sheet, since 32 + 7 = 39. The point (40, 40) lies in the
  // middle of where index 7 would have been drawn.
  Frame f(target_);
  EXPECT_TRUE(same(f.at(0, 0), Color{255, 255, 255, 255}));
  // make_sheet numbered the partial third column too, so (0,32) holds colour 7.
  EXPECT_TRUE(same(f.at(5, 7), ink_of(7))) << str(f.at(5, 7));
  EXPECT_TRUE(same(f.at(40, 40), Color{0, 0, 0, 255}));
}

// A failed decode must give an empty result and also name its cause on stderr. The third input
// begins with the PNG signature, so it gets past that check and fails later, in the decoding.
TEST_F(GfxRender, BrokenSheetIsReportedAndGivesNone) {
  struct Case {
    std::string bytes;
    const char* cause;
  } cases[] = {{"this is not an image\n", "no PNG signature"}, {"", "empty"}, {"\x89PNG\r\n\x1a\n garbage", "damaged"}};
  for (const auto& c : cases) {
    // Googletest allows one stderr capture at a time, so the captured text is fetched before any
    // check runs and before the next round starts another.
    testing::internal::CaptureStderr();
    const auto tex = sprites::load_texture(c.bytes);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(tex);
    EXPECT_THAT(err, HasSubstr("[pomki] failed to decode sprites.png: "));
    EXPECT_THAT(err, HasSubstr(c.cause));
  }
}

}  // namespace

// The pipelined render batch: more quads than several batches hold come out
// exactly as through raylib's own batch, each full batch is handed to the
// driver on the way, and raylib gets its batch back afterwards.
#include <gtest/gtest.h>
#include <raylib.h>

#include "gfx/batch.hpp"
#include "gfx/palette.hpp"
#include "gfx/quads.hpp"
#include "support/render_fixture.hpp"

using render_fixture::Frame;
using render_fixture::GfxRender;
using render_fixture::same;
using render_fixture::str;

namespace {

// 30,000 overlapping quads, sprites and rectangles in turn, so every pixel is
// covered many times and only the last quad over it must show: a batch drawn
// out of order, or one lost, changes pixels.
void scene(const Texture2D& sheet) {
  for (int i = 0; i < 30000; ++i) {
    const float x = static_cast<float>(i % 59), y = static_cast<float>((i / 59 * 11) % 59);
    if (i % 2) {
      quads::texture(sheet, Rectangle{static_cast<float>(i % 4 * 16), 0, 16, 16}, Rectangle{x, y, 5, 5},
                     palette::color(i % 16));
    } else {
      quads::rectangle(Rectangle{x, y, 4, 3}, palette::color((i / 3) % 16));
    }
  }
}

TEST_F(GfxRender, PipelinedBatchDrawsWhatRaylibsBatchDraws) {
  const Texture2D* sheet = make_sheet(64, 32, 16);
  ASSERT_NE(sheet, nullptr);
  RenderTexture2D theirs = LoadRenderTexture(64, 64);
  draw([&] { scene(*sheet); }, &theirs);
  ASSERT_EQ(batch::current_buffer(), 0);

  {
    batch::Pipeline pipeline = batch::Pipeline::install();
    // Sprites alone share one draw call, so a batch ends only when its 8,192
    // quads are full: three full ones go to the driver while 30,000 are
    // pushed, the fourth when the target is finished.
    draw([&] {
      for (int i = 0; i < 30000; ++i) quads::texture(*sheet, Rectangle{0, 0, 16, 16}, Rectangle{0, 0, 4, 4}, WHITE);
    });
    EXPECT_EQ(batch::handed_over(), 3);
    // Alternating textures end a batch at raylib's limit of 256 draw calls,
    // over a hundred times here; those go to the driver thousands of quads at a time.
    draw([&] { scene(*sheet); });
    EXPECT_GE(batch::handed_over(), 3 + 3);
    EXPECT_LE(batch::handed_over(), 3 + 30000 / 4096);
  }
  EXPECT_EQ(batch::current_buffer(), 0) << "raylib's own batch is back";

  Frame want(theirs), got(target_);
  int differing = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) differing += !same(want.at(x, y), got.at(x, y));
  EXPECT_EQ(differing, 0) << "first pixel: " << str(got.at(0, 0)) << " want " << str(want.at(0, 0));
  got.keep("pipelined_batch");

  // Drawing goes on through raylib's batch once the pipeline is gone.
  draw([&] { quads::rectangle(Rectangle{0, 0, 2, 2}, palette::color(8)); });
  EXPECT_TRUE(same(Frame(target_).at(1, 1), palette::color(8)));
  UnloadRenderTexture(theirs);
}

}  // namespace

#include "gfx/gfx.hpp"

#include <rlgl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gfx/circles.hpp"
#include "gfx/palette.hpp"
#include "gfx/quads.hpp"
#include "gfx/sprites.hpp"

namespace gfx {

using palette::round_pos;
using palette::round_px;

void clear(const Context& ctx, std::int32_t color) {
  ClearBackground(palette::color(color));
  if (ctx.clear_color) *ctx.clear_color = color;
}

void text(const Context& ctx, const std::string& s, float x, float y, std::int32_t color, std::int32_t scale) {
  if (!ctx.font) return;
  // DrawTextEx's quads, so a NUL ends the text there. A whole multiple of
  // the font's size draws every glyph pixel as a scale-by-scale block.
  text_quads::draw(*ctx.font, s, Vector2{round_pos(x), round_pos(y)}, TEXT_SIZE * static_cast<float>(scale), 0,
                   palette::color(color));
}

void rect(float x, float y, float w, float h, std::int32_t color) {
  // Four one-pixel bands rather than DrawRectangleLines: GL line rasterisation
  // may drop a corner pixel of a line loop, a band covers exactly its pixels.
  std::int64_t x0 = round_px(x), y0 = round_px(y), ww = round_px(w), hh = round_px(h);
  if (ww == 0 || hh == 0) return;
  if (ww < 0) x0 += ww, ww = -ww;  // a negative size spans the other way, as the line loop did
  if (hh < 0) y0 += hh, hh = -hh;
  const Color c = palette::color(color);
  auto band = [&](std::int64_t bx, std::int64_t by, std::int64_t bw, std::int64_t bh) {
    quads::rectangle(Rectangle{static_cast<float>(bx), static_cast<float>(by), static_cast<float>(bw),
                               static_cast<float>(bh)},
                     c);
  };
  band(x0, y0, ww, 1);
  if (hh > 1) band(x0, y0 + hh - 1, ww, 1);
  if (hh > 2) {
    band(x0, y0 + 1, 1, hh - 2);
    if (ww > 1) band(x0 + ww - 1, y0 + 1, 1, hh - 2);
  }
}

void rect_fill(const quads::Shapes& shapes, float x, float y, float w, float h, std::int32_t color) {
  // DrawRectangle's own conversion: whole pixels handed on as floats.
  quads::rectangle(shapes, Rectangle{round_pos(x), round_pos(y), round_pos(w), round_pos(h)}, palette::color(color));
}

namespace {

// The same pixels raylib's circle covers, as a few whole-pixel quads.
void draw_runs(const std::vector<circles::Run>& runs, int cx, int cy, Color c) {
  const quads::Shapes shapes = quads::shapes();
  for (const auto& run : runs)
    quads::rectangle(shapes,
                     Rectangle{static_cast<float>(cx + run.dx), static_cast<float>(cy + run.dy),
                               static_cast<float>(run.w), static_cast<float>(run.h)},
                     c);
}

// The same pixels as lines, as raylib's own outlines are drawn, so outlines
// of any radius share one draw call. Each line runs through the middle of its
// pixels and starts and ends a quarter pixel past a pixel's centre: by the
// diamond-exit rule it lights its first pixel and not the one past its last,
// with no line meeting a diamond's edge.
void draw_runs_as_lines(const std::vector<circles::Run>& runs, int cx, int cy, Color c) {
  rlBegin(RL_LINES);
  rlColor4ub(c.r, c.g, c.b, c.a);
  for (const auto& run : runs) {
    const float x = static_cast<float>(cx + run.dx), y = static_cast<float>(cy + run.dy);
    if (run.w >= run.h) {
      for (int k = 0; k < run.h; ++k) {
        rlVertex2f(x + 0.25f, y + static_cast<float>(k) + 0.5f);
        rlVertex2f(x + static_cast<float>(run.w) + 0.25f, y + static_cast<float>(k) + 0.5f);
      }
    } else {
      for (int k = 0; k < run.w; ++k) {
        rlVertex2f(x + static_cast<float>(k) + 0.5f, y + 0.25f);
        rlVertex2f(x + static_cast<float>(k) + 0.5f, y + static_cast<float>(run.h) + 0.25f);
      }
    }
  }
  rlEnd();
}

}  // namespace

void circ(float x, float y, float r, std::int32_t color) {
  const int cx = round_px(x), cy = round_px(y);
  if (const int whole = circles::outline_radius(r); whole >= 0)
    draw_runs_as_lines(circles::outline(whole), cx, cy, palette::color(color));
  else
    DrawCircleLines(cx, cy, r, palette::color(color));
}

void circ_fill(float x, float y, float r, std::int32_t color) {
  const int cx = round_px(x), cy = round_px(y);
  if (const int whole = circles::table_radius(r); whole >= 0)
    draw_runs(circles::filled(whole), cx, cy, palette::color(color));
  else
    DrawCircle(cx, cy, r, palette::color(color));
}

void line(float x1, float y1, float x2, float y2, std::int32_t color) {
  DrawLine(round_px(x1), round_px(y1), round_px(x2), round_px(y2), palette::color(color));
}

void pixel(float x, float y, std::int32_t color) { DrawPixel(round_px(x), round_px(y), palette::color(color)); }

void spr(const Context& ctx, const sprites::Grid& grid, std::int32_t index, float x, float y) {
  if (!ctx.sheet) return;
  const auto src = sprites::tile(grid, index);
  if (!src) return;
  // DrawTextureRec: the destination has the source's size.
  quads::texture(*ctx.sheet, *src, Rectangle{round_pos(x), round_pos(y), src->width, src->height}, WHITE);
}

void spr_ex(const Context& ctx, const sprites::Grid& grid, std::int32_t index, float x, float y, bool flip_x,
            bool flip_y) {
  if (!ctx.sheet) return;
  const auto src = sprites::tile(grid, index);
  if (!src) return;
  quads::texture(*ctx.sheet, sprites::mirrored(*src, flip_x, flip_y),
                 Rectangle{round_pos(x), round_pos(y), src->width, src->height}, WHITE);
}

void spr_rot(const Context& ctx, const sprites::Grid& grid, std::int32_t index, float x, float y, float turns,
             float scale, float ox, float oy) {
  if (!ctx.sheet) return;
  const auto src = sprites::tile(grid, index);
  if (!src) return;
  // raylib turns the quad about the origin clockwise by degrees; the sheet's
  // point filtering keeps the texels whole.
  DrawTexturePro(*ctx.sheet, *src, Rectangle{round_pos(x), round_pos(y), src->width * scale, src->height * scale},
                 Vector2{ox * scale, oy * scale}, turns * 360.0f, WHITE);
}

void map(const Context& ctx, const sprites::Grid& grid, const map_file::Map& m, const map_file::Layer& layer, float x,
         float y) {
  if (!ctx.sheet || grid.count == 0 || layer.kind != map_file::Layer::Kind::Tiles) return;
  const std::int64_t s = grid.size;
  const auto cells = static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height);
  if (s < 1 || layer.tiles.size() != cells) return;
  // The part of the target that can change, in the coordinates draws are
  // given in: the target (the active framebuffer) or the clip inside it,
  // moved back by the camera's translation.
  std::int64_t x0 = 0, y0 = 0, x1 = rlGetFramebufferWidth(), y1 = rlGetFramebufferHeight();
  if (ctx.view) {
    if (ctx.view->clip_on) {
      x0 = std::max<std::int64_t>(x0, ctx.view->clip.x);
      y0 = std::max<std::int64_t>(y0, ctx.view->clip.y);
      x1 = std::min<std::int64_t>(x1, std::int64_t{ctx.view->clip.x} + ctx.view->clip.w);
      y1 = std::min<std::int64_t>(y1, std::int64_t{ctx.view->clip.y} + ctx.view->clip.h);
    }
    x0 += ctx.view->camera_x, x1 += ctx.view->camera_x;
    y0 += ctx.view->camera_y, y1 += ctx.view->camera_y;
  }
  const std::int64_t ox = round_px(x), oy = round_px(y);
  auto first = [&](std::int64_t from, std::int64_t origin, int n) {
    const std::int64_t d = from - origin;
    return std::clamp<std::int64_t>(d >= 0 ? d / s : -((-d + s - 1) / s), 0, n);
  };
  auto past = [&](std::int64_t to, std::int64_t origin, int n) {
    const std::int64_t d = to - origin;
    return std::clamp<std::int64_t>(d >= 0 ? (d + s - 1) / s : -(-d / s), 0, n);
  };
  const std::int64_t cx0 = first(x0, ox, m.width), cx1 = past(x1, ox, m.width);
  const std::int64_t cy0 = first(y0, oy, m.height), cy1 = past(y1, oy, m.height);
  const Texture2D& sheet = *ctx.sheet;
  const auto size = static_cast<float>(s);
  for (std::int64_t cy = cy0; cy < cy1; ++cy) {
    const map_file::Tile* row = layer.tiles.data() + static_cast<std::size_t>(cy) * static_cast<std::size_t>(m.width);
    const auto py = static_cast<float>(oy + cy * s);
    for (std::int64_t cx = cx0; cx < cx1; ++cx) {
      const map_file::Tile t = row[cx];
      if (t == 0) continue;
      const auto src = sprites::tile(grid, static_cast<std::int32_t>(map_file::tile_number(t)));
      if (!src) continue;
      const auto px = static_cast<float>(ox + cx * s);
      if (map_file::tile_flips(t) == 0)
        quads::texture(sheet, *src, Rectangle{px, py, size, size}, WHITE);
      else
        quads::oriented(sheet, *src, px, py, (t & map_file::kFlipX) != 0, (t & map_file::kFlipY) != 0,
                        (t & map_file::kFlipDiag) != 0, WHITE);
    }
  }
}

void sspr(const Context& ctx, float sx, float sy, float sw, float sh, float dx, float dy) {
  if (!ctx.sheet) return;
  // DrawTextureRec: the destination has the source's size.
  quads::texture(*ctx.sheet, Rectangle{sx, sy, sw, sh},
                 Rectangle{round_pos(dx), round_pos(dy), std::fabs(sw), std::fabs(sh)}, WHITE);
}

void sspr_ex(const Context& ctx, float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh,
             bool flip_x, bool flip_y) {
  if (!ctx.sheet) return;
  quads::texture(*ctx.sheet, sprites::mirrored(Rectangle{sx, sy, sw, sh}, flip_x, flip_y),
                 Rectangle{round_pos(dx), round_pos(dy), dw, dh}, WHITE);
}

}  // namespace gfx

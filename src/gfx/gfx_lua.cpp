#include "gfx/gfx_lua.hpp"

#include <cstdint>
#include <string>

namespace gfx {

Status bind_draw_functions(api::Scope& scope, const Context& ctx) {
  using I = std::int32_t;
  // The scope keeps the first failed bind and answers it again for every later one.
  Status st;
  auto bind = [&](const char* field, auto fn) { st = scope.bind("gfx", field, std::move(fn)); };
  bind("clear", [ctx](I color) { clear(ctx, color); });
  bind("text", [ctx](std::string t, float x, float y, I color) { text(ctx, t, x, y, color); });
  bind("rect", [](float x, float y, float w, float h, I color) { rect(x, y, w, h, color); });
  // Nothing a draw callback does changes raylib's shapes texture: it is looked up once.
  const quads::Shapes shapes = quads::shapes();
  bind("rect_fill",
       [shapes](float x, float y, float w, float h, I color) { rect_fill(shapes, x, y, w, h, color); });
  bind("circ", [](float x, float y, float r, I color) { circ(x, y, r, color); });
  bind("circ_fill", [](float x, float y, float r, I color) { circ_fill(x, y, r, color); });
  bind("line", [](float x1, float y1, float x2, float y2, I color) { line(x1, y1, x2, y2, color); });
  bind("pixel", [](float x, float y, I color) { pixel(x, y, color); });
  // The sheet stays the same for the whole scope: its grid is worked out once.
  const sprites::Grid grid =
      ctx.sheet ? sprites::grid(ctx.sprite_size, ctx.sheet->width, ctx.sheet->height) : sprites::Grid{};
  bind("spr", [ctx, grid](I index, float x, float y) { spr(ctx, grid, index, x, y); });
  bind("spr_ex",
       [ctx, grid](I index, float x, float y, bool fx, bool fy) { spr_ex(ctx, grid, index, x, y, fx, fy); });
  bind("sspr",
       [ctx](float sx, float sy, float sw, float sh, float dx, float dy) { sspr(ctx, sx, sy, sw, sh, dx, dy); });
  bind("sspr_ex",
       [ctx](float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh, bool fx, bool fy) {
         sspr_ex(ctx, sx, sy, sw, sh, dx, dy, dw, dh, fx, fy);
       });
  return st;
}

}  // namespace gfx

#include "gfx/quads.hpp"

#include <rlgl.h>

#include <utility>

#include "gfx/batch.hpp"

namespace quads {

namespace {

struct Uv {
  float u, v;
};

// One textured quad into the batch, corners in the order top-left, bottom-left,
// bottom-right, top-right; `uv` gives each corner's texture coordinate.
inline void emit(unsigned texture_id, Color tint, const Uv (&uv)[4], float x0, float y0, float x1, float y1) {
  const int buffer = batch::current_buffer();
  rlSetTexture(texture_id);
  rlBegin(RL_QUADS);
  rlColor4ub(tint.r, tint.g, tint.b, tint.a);
  rlNormal3f(0.0f, 0.0f, 1.0f);
  rlTexCoord2f(uv[0].u, uv[0].v);
  rlVertex2f(x0, y0);
  rlTexCoord2f(uv[1].u, uv[1].v);
  rlVertex2f(x0, y1);
  rlTexCoord2f(uv[2].u, uv[2].v);
  rlVertex2f(x1, y1);
  rlTexCoord2f(uv[3].u, uv[3].v);
  rlVertex2f(x1, y0);
  rlEnd();
  rlSetTexture(0);
  batch::after_quad(buffer);
}

}  // namespace

void texture(const Texture2D& texture, Rectangle source, Rectangle dest, Color tint) {
  if (texture.id == 0) return;
  const auto w = static_cast<float>(texture.width);
  const auto h = static_cast<float>(texture.height);
  // raylib's conventions: a negative width swaps the horizontal texture
  // coordinates; a negative height moves the top to the bottom edge.
  const bool flip_x = source.width < 0;
  if (flip_x) source.width = -source.width;
  if (source.height < 0) source.y -= source.height;
  if (dest.width < 0) dest.width = -dest.width;
  if (dest.height < 0) dest.height = -dest.height;

  const float left = source.x / w, right = (source.x + source.width) / w;
  const float top = source.y / h, bottom = (source.y + source.height) / h;
  const float u0 = flip_x ? right : left, u1 = flip_x ? left : right;
  const float x0 = dest.x, y0 = dest.y, x1 = dest.x + dest.width, y1 = dest.y + dest.height;

  emit(texture.id, tint, {{u0, top}, {u0, bottom}, {u1, bottom}, {u1, top}}, x0, y0, x1, y1);
}

void oriented(const Texture2D& texture, Rectangle source, float x, float y, bool flip_x, bool flip_y, bool flip_diag,
              Color tint) {
  if (texture.id == 0) return;
  const auto w = static_cast<float>(texture.width);
  const auto h = static_cast<float>(texture.height);
  const float left = source.x / w, right = (source.x + source.width) / w;
  const float top = source.y / h, bottom = (source.y + source.height) / h;
  // The texture coordinate at each corner of the quad: the corner's own place
  // in the tile, undone through the flips in reverse order.
  auto corner = [&](bool at_right, bool at_bottom) {
    bool u = at_right, v = at_bottom;
    if (flip_y) v = !v;
    if (flip_x) u = !u;
    if (flip_diag) std::swap(u, v);
    return Uv{u ? right : left, v ? bottom : top};
  };
  emit(texture.id, tint, {corner(false, false), corner(false, true), corner(true, true), corner(true, false)}, x, y,
       x + source.width, y + source.height);
}

Shapes shapes() {
  const Texture2D texture = GetShapesTexture();
  const Rectangle white = GetShapesTextureRectangle();
  const auto w = static_cast<float>(texture.width);
  const auto h = static_cast<float>(texture.height);
  return Shapes{texture.id, white.x / w, (white.x + white.width) / w, white.y / h, (white.y + white.height) / h};
}

void rectangle(Rectangle rec, Color color) { rectangle(shapes(), rec, color); }

void rectangle(const Shapes& shapes, Rectangle rec, Color color) {
  const float left = shapes.left, right = shapes.right, top = shapes.top, bottom = shapes.bottom;
  emit(shapes.texture_id, color, {{left, top}, {left, bottom}, {right, bottom}, {right, top}}, rec.x, rec.y,
       rec.x + rec.width, rec.y + rec.height);
}

}  // namespace quads

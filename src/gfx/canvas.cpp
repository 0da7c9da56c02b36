#include "gfx/canvas.hpp"

#include <rlgl.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "gfx/palette.hpp"
#include "gfx/quads.hpp"
#include "gfx/recolour.hpp"
#include "gfx/targets.hpp"

namespace canvas {

namespace {

// A quad drawn from the canvas may still wait in the batch when its last
// owner lets go: drawn first, so it shows. Once the window is gone its GL
// objects went with it: there is nothing left to release, and unloading
// them without a context is not safe, so the few bytes of the handle stay.
void release(const gpu::RenderTarget* target) {
  if (!IsWindowReady()) return;
  rlDrawRenderBatchActive();
  delete target;
}

}  // namespace

Result<Canvas> make(int w, int h) {
  auto target = targets::create(w, h, "canvas");
  if (!target) return target.error();
  // Uploading zeros needs no switch of the active target, which a canvas
  // made in the middle of _draw must keep.
  const std::vector<unsigned char> zeros(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  UpdateTexture((*target)->texture, zeros.data());
  return Canvas{std::shared_ptr<const gpu::RenderTarget>(new gpu::RenderTarget(std::move(*target)), release)};
}

int width(const Canvas& c) { return c.pixels ? c.pixels->get().texture.width : 0; }
int height(const Canvas& c) { return c.pixels ? c.pixels->get().texture.height : 0; }

void draw_to(view::View& v, const Canvas* c) {
  if (c && c->pixels) view::draw_into(v, c->pixels);
  else if (v.into) view::draw_into(v, nullptr);
}

void clear(view::View& v, const Canvas& c, std::optional<Color> colour) {
  const RenderTexture2D* back = view::active(v);
  if (!c.pixels || back == nullptr) return;
  const bool drawn_into = v.into == c.pixels;
  view::suspend(v);  // the whole canvas, not the clip's part
  // Entering a target draws what waits in the batch; for the one drawn into
  // it is drawn here, so the clear covers it.
  if (drawn_into) rlDrawRenderBatchActive();
  else BeginTextureMode(c.pixels->get());
  ClearBackground(colour.value_or(Color{0, 0, 0, 0}));
  if (!drawn_into) BeginTextureMode(*back);
  view::resume(v);
}

Status draw(const gfx::Context& ctx, const Canvas& c, float x, float y) {
  if (!c.pixels) return {};
  if (ctx.view && ctx.view->into == c.pixels)
    return Error::message("it is the canvas being drawn into");
  const Texture2D& tex = c.pixels->get().texture;
  const auto w = static_cast<float>(tex.width), h = static_cast<float>(tex.height);
  // Render textures are stored bottom row first: the source runs upwards.
  const Rectangle src{0, 0, w, -h};
  const Rectangle dest{palette::round_pos(x), palette::round_pos(y), w, h};
  if (ctx.swap == nullptr || !ctx.swap->active) {
    quads::texture(tex, src, dest, WHITE);
    return {};
  }
  // A canvas changes from frame to frame: repainted afresh for each draw.
  const recolour::Pixels px = recolour::read_back(tex);
  const gpu::Texture copy = recolour::painted(px, recolour::palette_indices(px.px), *ctx.swap);
  if (!copy) {
    quads::texture(tex, src, dest, WHITE);
    return {};
  }
  quads::texture(copy.get(), src, dest, WHITE);
  rlDrawRenderBatchActive();  // before the copy goes
  return {};
}

}  // namespace canvas

#include "gfx/view.hpp"

#include <raylib.h>
#include <rlgl.h>

#include "gfx/palette.hpp"

namespace view {

namespace {

void push_camera(const View& v) {
  // A pushed matrix makes rlgl move each vertex as it is batched: nothing
  // drawn before is touched, and no batch is drawn early.
  rlPushMatrix();
  rlLoadIdentity();
  rlTranslatef(static_cast<float>(-v.camera_x), static_cast<float>(-v.camera_y), 0);
}

void pop_camera() { rlPopMatrix(); }

void begin_scissor(const Rect& r) { BeginScissorMode(r.x, r.y, r.w, r.h); }

}  // namespace

void set_camera(View& v, float x, float y) {
  if (v.camera_on) pop_camera();
  v.camera_x = palette::round_px(x);
  v.camera_y = palette::round_px(y);
  v.camera_on = v.camera_x != 0 || v.camera_y != 0;
  if (v.camera_on) push_camera(v);
}

void set_clip(View& v, float x, float y, float w, float h) {
  std::int64_t x0 = palette::round_px(x), y0 = palette::round_px(y);
  std::int64_t ww = palette::round_px(w), hh = palette::round_px(h);
  if (ww < 0) x0 += ww, ww = -ww;
  if (hh < 0) y0 += hh, hh = -hh;
  // Kept within 32 bits: a box far outside the target clips everything away.
  auto fit = [](std::int64_t n) {
    return static_cast<std::int32_t>(n < -(1 << 30) ? -(1 << 30) : n > (1 << 30) ? (1 << 30) : n);
  };
  v.clip = Rect{fit(x0), fit(y0), fit(ww), fit(hh)};
  v.clip_on = true;
  begin_scissor(v.clip);
}

void reset_clip(View& v) {
  if (v.clip_on) EndScissorMode();
  v.clip_on = false;
}

void suspend(View& v) {
  if (v.camera_on) pop_camera();
  if (v.clip_on) EndScissorMode();
}

void resume(View& v) {
  if (v.camera_on) push_camera(v);
  if (v.clip_on) begin_scissor(v.clip);
}

void draw_into(View& v, std::shared_ptr<const gpu::RenderTarget> target) {
  if (v.screen == nullptr) return;
  // raylib's texture mode does not nest: entering another target flushes the
  // batch into the one before and sets the new one's viewport and projection.
  suspend(v);
  v.into = std::move(target);
  BeginTextureMode(*active(v));
  resume(v);
}

const RenderTexture2D* active(const View& v) {
  if (v.into) return &v.into->get();
  return v.screen;
}

void finish(View& v) {
  suspend(v);
  if (v.into && v.screen) BeginTextureMode(*v.screen);
  v = View{};
}

}  // namespace view

// One frame of a running game: a flat list of named steps, in the order the
// game sees their effects.
#include <raylib.h>

#include "audio/sound_lua.hpp"
#include "base/msg.hpp"
#include "gfx/gfx.hpp"
#include "gfx/gfx_lua.hpp"
#include "script/api.hpp"
#include "session/overlay.hpp"
#include "session/state.hpp"

namespace session {

namespace {

gfx::Context draw_context(Session& s) {
  gfx::Context ctx;
  ctx.font = &s.font.get();
  ctx.sheet = s.sprites ? &s.sprites.get() : nullptr;
  ctx.sprite_size = s.config.sprite_size;
  ctx.clear_color = &s.clear_color;
  return ctx;
}

void run_update(Session& s, double dt) {
  if (!s.update_fn.valid()) return;
  api::Scope scope(s.L());
  (void)sfx::bind_play(scope, s.sfx);
  api::record_err("_update", scope.call(s.update_fn, dt), s.last_error);
}

void run_draw(Session& s, int fps, double dt) {
  BeginTextureMode(s.target.get());
  if (s.draw_fn.valid()) {
    api::Scope scope(s.L());
    (void)gfx::bind_draw_functions(scope, draw_context(s));
    (void)sfx::bind_play(scope, s.sfx);
    api::record_err("_draw", scope.call(s.draw_fn, dt), s.last_error);
  }
  if (s.show_fps) overlay::draw_fps(s.font.get(), fps);
  EndTextureMode();
}

// Development: sounds and music follow their files on disk.
void reload_changed_audio(Session& s) {
  if (!s.live || !s.audio) return;
  if (s.sfx.reload_if_changed(*s.audio, *s.vfs)) msg::info("reloaded sfx ({} sound(s))", s.sfx.size());
  if (s.music->reload_if_changed(*s.audio, *s.vfs)) msg::info("reloaded music ({} track(s))", s.music->size());
}

// Development: the active shader follows its files on disk.
void reload_changed_shader(Session& s) {
  if (s.live && s.shader->reload_if_changed(*s.vfs)) msg::info("reloaded shader");
}

void hotkeys(Session& s) {
  if (IsKeyPressed(KEY_GRAVE)) s.show_fps = !s.show_fps;
}

}  // namespace

void sample_input(Session& s) {
  *s.input = input::InputState::sample(s.config.pixel_perfect, s.keymap, s.input->last_source_gamepad,
                                       s.input->active_gamepad, static_cast<int>(s.config.game_width),
                                       static_cast<int>(s.config.game_height));
}

void frame(Session& s) {
  s.probe.poll();
  reload_changed_audio(s);
  reload_changed_shader(s);
  hotkeys(s);
  const double dt = GetFrameTime();
  const int fps = GetFPS();
  sample_input(s);
  s.cursor->apply();
  s.elapsed += dt;
  set_engine_field(s.L(), "elapsed", s.elapsed);
  s.music->update();
  run_update(s, dt);
  run_draw(s, fps, dt);
  s.shader->apply_pending(*s.vfs);
  present(s);
}

}  // namespace session

// One frame of a running game: a flat list of named steps, in the order the
// game sees their effects.
#include <raylib.h>

#include <chrono>
#include <optional>
#include <utility>

#include "gfx/blend.hpp"
#include "gfx/gfx.hpp"
#include "gfx/draw_counter.hpp"
#include "gfx/gfx_lua.hpp"
#include "gfx/view.hpp"
#include "input/touch_pad.hpp"
#include "script/api.hpp"
#include "script/hooks.hpp"
#include "session/effects.hpp"
#include "session/hotkeys.hpp"
#include "session/overlay.hpp"
#include "session/pause_actions.hpp"
#include "session/reload.hpp"
#include "session/state.hpp"

namespace session {

namespace {

gfx::Context draw_context(Session& s) {
  gfx::Context ctx;
  ctx.font = &s.font_face;
  ctx.sheet = s.sprites ? &s.sprites.get() : nullptr;
  ctx.sprite_size = s.config.sprite_size;
  ctx.clear_color = &s.clear_color;
  ctx.variants = &s.sprite_variants;
  return ctx;
}

void run_update(Session& s, double dt) {
  if (!s.update_fn.valid()) return;
  api::Scope scope(s.L());
  api::record_err("_update", scope.call(s.update_fn, dt), s.last_error);
}

bool paused(const Session& s) { return s.pause.open; }

// The menu's frame: its request carried out, and the music held while it is open.
void update_pause(Session& s, double dt) {
  if (auto action = s.pause.update(pause_menu::read_frame_input(), s.settings, s.keymap, static_cast<float>(dt)))
    carry_out(s, *action);
}

void follow_pause_with_music(Session& s) {
  if (s.pause.opened_now()) {
    s.music->pause();
    s.sfx->pause();
  }
  if (s.pause.closed_now()) {
    s.music->resume();
    s.sfx->resume();
  }
}

// Over the world the game still draws, in the same render target.
void draw_pause(Session& s) {
  BeginTextureMode(s.target.get());
  s.pause.draw(s.font.get(), s.settings, s.keymap, s.input->family, static_cast<int>(s.config.game_width),
               static_cast<int>(s.config.game_height));
  EndTextureMode();
}

// Effect timers decay in real time; a hitstop skips _update, slow motion scales its dt.
void update_world(Session& s, double dt) {
  const effects::UpdateStep step = effects::advance(*s.effects, static_cast<float>(dt), paused(s));
  if (step.call_update) run_update(s, step.dt);
}

// Over the whole game image, after _draw and under the FPS overlay, so captures show it.
void draw_flash(const Session& s, const std::optional<Color>& colour) {
  if (!colour) return;
  blend::Over over;
  DrawRectangle(0, 0, static_cast<int>(s.config.game_width), static_cast<int>(s.config.game_height), *colour);
}

void run_draw(Session& s, int fps, double dt) {
  // Read before _draw: a flash the draw requests shows from the next frame.
  const std::optional<Color> flash = effects::flash_fill(*s.effects);
  BeginTextureMode(s.target.get());
  if (s.draw_fn.valid()) {
    view::View view;  // a new frame starts without camera, clip and palette swap, drawing into the target
    view.screen = &s.target.get();
    recolour::Swap swap;
    gfx::Context ctx = draw_context(s);
    ctx.view = &view;
    ctx.swap = &swap;
    {
      api::Scope scope(s.L());
      (void)gfx::bind_draw_functions(scope, ctx);
      api::record_err("_draw", scope.call(s.draw_fn, dt), s.last_error);
    }
    view::finish(view);  // the flash and the FPS overlay cover the whole image, and go into the target
  }
  draw_flash(s, flash);
  if (s.show_fps) overlay::draw_fps(s.font.get(), fps);
  EndTextureMode();
}

// The menu's screenshot shows the frame drawn after it closed.
void take_pending_screenshot(Session& s) {
  if (std::exchange(s.screenshot_pending, false)) save_screenshot(s);
}

// Milliseconds between the marks of one frame, read only while the profiler is shown.
class Laps {
 public:
  explicit Laps(bool on) : on_(on), last_(on ? Clock::now() : Clock::time_point{}) {}
  double lap() {
    if (!on_) return 0;
    const auto now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    return ms;
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool on_;
  Clock::time_point last_;
};

void record_profile(Session& s, const profiler::FrameSplit& split) {
  if (!s.show_profiler) return;
  const draw_counter::Counts draws = draw_counter::take();
  s.profiler.set_draws(draws.calls, draws.quads);
  const auto kb = static_cast<std::uint64_t>(lua_gc(s.L(), LUA_GCCOUNT));
  const auto rest = static_cast<std::uint64_t>(lua_gc(s.L(), LUA_GCCOUNTB));
  s.profiler.set_memory(kb * 1024 + rest, hooks::freed_bytes(s.L()), GetTime());
  s.profiler.end_frame(split, GetTime());
}

}  // namespace

void sample_input(Session& s) {
  *s.input = input::InputState::sample(s.config.pixel_perfect, s.keymap, s.input->last_source_gamepad,
                                       s.input->active_gamepad, static_cast<int>(s.config.game_width),
                                       static_cast<int>(s.config.game_height));
  // The press that closed the menu was the menu's: resuming must not make the player jump.
  if (s.pause.closed_now()) s.input->actions_pressed = 0;
  // Typing belongs to the menu while it is open, and the P that opens or
  // closes it is no letter of the game's.
  if (s.pause.open || s.pause.closed_now()) s.input->text.clear();
}

void frame(Session& s) {
  Laps laps(s.show_profiler);
  profiler::FrameSplit split;
  touch_pad::shared().advance();
  s.probe.poll();
  reload::check_files(s);
  answer_hotkeys(s);
  const double dt = std::exchange(s.hold_time, false) ? 1.0 / 60.0 : GetFrameTime();
  update_pause(s, dt);
  if (s.quit) return;
  const int fps = GetFPS();
  sample_input(s);
  s.cursor->apply();
  s.elapsed += dt;
  set_engine_field(s.L(), "elapsed", s.elapsed);
  follow_pause_with_music(s);
  s.music->update(static_cast<float>(dt));
  s.sfx->update();
  split.engine = laps.lap();
  s.profiler.scripts_running(true);
  update_world(s, dt);
  split.update = laps.lap();
  run_draw(s, fps, dt);
  if (paused(s)) draw_pause(s);
  s.profiler.scripts_running(false);
  split.draw = laps.lap();
  take_pending_screenshot(s);
  s.shader->apply_pending(*s.vfs);
  capture::Recorder::capture(s.recorder, s.target.get(), dt);
  split.engine += laps.lap();
  present(s, effects::shake_offset(*s.effects, paused(s)));
  split.present = laps.lap();
  record_profile(s, split);
}

}  // namespace session

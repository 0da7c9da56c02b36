#include "session/hotkeys.hpp"

#include <raylib.h>

#include <algorithm>
#include <initializer_list>

#include "base/msg.hpp"
#include "capture/recorder.hpp"
#include "capture/screenshot.hpp"
#include "gfx/draw_counter.hpp"
#include "input/player_files.hpp"
#include "platform/lock_keys.hpp"
#include "platform/web_page.hpp"
#include "session/reload.hpp"
#include "session/state.hpp"

namespace hotkeys {

namespace {

constexpr float kMuteRestoreVolume = 0.8f;

bool any_of(bool (*test)(int), std::initializer_list<int> ks) {
  for (int k : ks)
    if (test(k)) return true;
  return false;
}

}  // namespace

Volumes mute_toggle(const settings::Settings& s, std::optional<Volumes>& before_mute) {
  if (s.music_volume > 0 || s.sfx_volume > 0) {
    before_mute = Volumes{s.music_volume, s.sfx_volume};
    return {};
  }
  const Volumes back = before_mute.value_or(Volumes{kMuteRestoreVolume, kMuteRestoreVolume});
  before_mute.reset();
  return back;
}

bool pressed_with_modifier(int letter, const Keyboard& keys) {
  return keys.pressed(letter) &&
         any_of(keys.down, {KEY_LEFT_CONTROL, KEY_RIGHT_CONTROL, KEY_CAPS_LOCK, KEY_LEFT_SUPER, KEY_RIGHT_SUPER});
}

bool chord(int letter, const Keyboard& keys) {
  const bool ctrl_or_cmd_pressed =
      any_of(keys.pressed, {KEY_LEFT_CONTROL, KEY_RIGHT_CONTROL, KEY_LEFT_SUPER, KEY_RIGHT_SUPER});
  return pressed_with_modifier(letter, keys) || (ctrl_or_cmd_pressed && keys.down(letter));
}

}  // namespace hotkeys

namespace session {

namespace {

bool either_down(int a, int b) { return IsKeyDown(a) || IsKeyDown(b); }
bool shift_down() { return either_down(KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT); }

// Caps Lock counts as Control only while the key itself is held, never for the lock.
const hotkeys::Keyboard kRaylibKeys{
    [](int k) { return k == KEY_CAPS_LOCK ? lock_keys::caps_lock_held() : IsKeyDown(k); },
    [](int k) { return IsKeyPressed(k); }};

bool chord_pressed(int letter) { return hotkeys::chord(letter, kRaylibKeys); }
bool pressed_with_modifier(int letter) { return hotkeys::pressed_with_modifier(letter, kRaylibKeys); }

// A failed write keeps the new values for this session.
void write_settings(const Session& s) {
  if (auto st = settings::write(*s.game_id, s.settings); !st) msg::err("settings write failed: {}", st.error().display());
}

}  // namespace

void toggle_fullscreen(Session& s) {
  ToggleBorderlessWindowed();
  s.settings.fullscreen = !s.settings.fullscreen;
  write_settings(s);
}

void toggle_mute(Session& s) {
  const hotkeys::Volumes v = hotkeys::mute_toggle(s.settings, s.volumes_before_mute);
  s.settings.music_volume = v.music;
  s.settings.sfx_volume = v.sfx;
  s.music->set_volume(v.music);
  s.sfx->set_volume(std::clamp(v.sfx, 0.0f, 1.0f));
  write_settings(s);
  msg::err("music: {:.2f}, sfx: {:.2f}", s.settings.music_volume, s.settings.sfx_volume);
}

// A failed capture is reported and the game goes on; nothing else is lost.
void toggle_recording(Session& s) {
  auto r = capture::Recorder::toggle(s.recorder, s.capture_dir, s.capture_name, s.config.game_width,
                                     s.config.game_height);
  if (!r) msg::err("recorder toggle failed: {}", r.error().display());
  // In a browser the file lives in the page's memory: hand it to the player.
  else if (*r) web_page::offer_download(**r);
}

void save_screenshot(Session& s) {
  auto r = capture::save_screenshot(s.target.get(), s.capture_dir, s.capture_name, s.config.game_width,
                                    s.config.game_height);
  if (!r) msg::err("screenshot failed: {}", r.error().display());
  else web_page::offer_download(*r);
}

void toggle_profiler(Session& s) {
  s.show_profiler = !s.show_profiler;
  // Hidden, the profiler has no hook on the state and counts no draws.
  if (s.show_profiler) {
    s.profiler.reset();
    s.profiler.attach(s.L());
    draw_counter::start();
    (void)draw_counter::take();
  } else {
    s.profiler.detach(s.L());
    draw_counter::stop();
  }
}

void answer_hotkeys(Session& s) {
  if (IsKeyPressed(KEY_ENTER) && either_down(KEY_LEFT_ALT, KEY_RIGHT_ALT)) toggle_fullscreen(s);
  if (IsKeyPressed(KEY_GRAVE)) s.show_fps = !s.show_fps;
  // In `run` and exported games F3 is the game's.
  if (s.dev && IsKeyPressed(KEY_F3)) toggle_profiler(s);
  if (IsKeyPressed(KEY_F5) || pressed_with_modifier(KEY_R)) reload::reset(s);
  if (s.dev && IsKeyPressed(KEY_ESCAPE) && shift_down()) s.quit = true;
  if (s.audio && IsKeyPressed(KEY_M) && shift_down()) toggle_mute(s);
  if (IsKeyPressed(KEY_F9) || chord_pressed(KEY_G)) toggle_recording(s);
  if (IsKeyPressed(KEY_F8) || chord_pressed(KEY_F)) save_screenshot(s);
}

}  // namespace session

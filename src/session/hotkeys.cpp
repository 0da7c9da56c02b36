#include "session/hotkeys.hpp"

#include <raylib.h>

#include <algorithm>

#include "base/msg.hpp"
#include "input/settings_file.hpp"
#include "session/state.hpp"

namespace hotkeys {

namespace {

constexpr float kMuteRestoreVolume = 0.8f;

}  // namespace

float mute_toggle_volume(const settings::Settings& s) {
  return (s.music_volume > 0 || s.sfx_volume > 0) ? 0.0f : kMuteRestoreVolume;
}

bool chord(const ChordKeys& k) {
  return (k.letter_pressed && k.modifier_held) || (k.ctrl_or_cmd_pressed && k.letter_down);
}

}  // namespace hotkeys

namespace session {

namespace {

bool either_down(int a, int b) { return IsKeyDown(a) || IsKeyDown(b); }
bool shift_down() { return either_down(KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT); }

// Ctrl counts with Caps Lock held too; Cmd is either Super key.
bool chord_pressed(int letter) {
  hotkeys::ChordKeys k;
  k.letter_pressed = IsKeyPressed(letter);
  k.letter_down = IsKeyDown(letter);
  k.modifier_held = either_down(KEY_LEFT_CONTROL, KEY_RIGHT_CONTROL) || IsKeyDown(KEY_CAPS_LOCK) ||
                    either_down(KEY_LEFT_SUPER, KEY_RIGHT_SUPER);
  k.ctrl_or_cmd_pressed = IsKeyPressed(KEY_LEFT_CONTROL) || IsKeyPressed(KEY_RIGHT_CONTROL) ||
                          IsKeyPressed(KEY_LEFT_SUPER) || IsKeyPressed(KEY_RIGHT_SUPER);
  return hotkeys::chord(k);
}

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
  const float v = hotkeys::mute_toggle_volume(s.settings);
  s.settings.music_volume = v;
  s.settings.sfx_volume = v;
  s.music->set_volume(v);
  s.sfx.set_volume(std::clamp(v, 0.0f, 1.0f));
  write_settings(s);
  msg::err("music: {:.2f}, sfx: {:.2f}", s.settings.music_volume, s.settings.sfx_volume);
}

// Recording and screenshots belong to the capture module; until it is part of
// the engine these keys are answered and nothing is captured.
void toggle_recording(Session&) {}
void save_screenshot(Session&) {}

void answer_hotkeys(Session& s) {
  if (IsKeyPressed(KEY_ENTER) && either_down(KEY_LEFT_ALT, KEY_RIGHT_ALT)) toggle_fullscreen(s);
  if (IsKeyPressed(KEY_GRAVE)) s.show_fps = !s.show_fps;
  if (s.dev && IsKeyPressed(KEY_ESCAPE) && shift_down()) s.quit = true;
  if (s.audio && IsKeyPressed(KEY_M) && shift_down()) toggle_mute(s);
  if (IsKeyPressed(KEY_F9) || chord_pressed(KEY_G)) toggle_recording(s);
  if (IsKeyPressed(KEY_F8) || chord_pressed(KEY_F)) save_screenshot(s);
}

}  // namespace session

// The keyboard shortcuts every running game answers, whatever its own code
// does: fullscreen, the FPS overlay, reset, quit in development, mute, GIF recording
// and screenshots. Checked once per frame, also while the pause menu is open.
#pragma once

#include <optional>

#include "input/settings.hpp"

namespace session {

struct Session;

// Every hot key of this frame, in a fixed order.
void answer_hotkeys(Session& s);

// Alt+Enter: borderless windowed fullscreen on or off, remembered in the settings.
void toggle_fullscreen(Session& s);
// Shift+M: both volumes to 0, or back to what they were before the mute.
void toggle_mute(Session& s);
// F9 and Ctrl/Cmd+G: start or stop a GIF recording of the render target.
void toggle_recording(Session& s);
// F8 and Ctrl/Cmd+F: a PNG screenshot of the render target.
void save_screenshot(Session& s);
// F3 in dev: the frame profiler shown or hidden.
void toggle_profiler(Session& s);

}  // namespace session

namespace hotkeys {

struct Volumes {
  float music = 0, sfx = 0;
  bool operator==(const Volumes&) const = default;
};

// The volumes a mute toggle leaves. While either is above 0: both 0, and the
// current ones kept in `before_mute`. Else the kept ones (then forgotten), or
// 0.8 each when there are none (the game started muted).
Volumes mute_toggle(const settings::Settings& s, std::optional<Volumes>& before_mute);

// Which keys are down and which went down this frame (raylib key codes).
struct Keyboard {
  bool (*down)(int key);
  bool (*pressed)(int key);
};

// Whether `letter` went down this frame while Ctrl or Cmd is held (Caps Lock
// counting as Ctrl). Pressing the modifier while the letter is already down
// does not count: a held game key plus Ctrl must not reset the game.
bool pressed_with_modifier(int letter, const Keyboard& keys);

// Whether the chord of `letter` with Ctrl or Cmd counts this frame. Ctrl is
// either Control key or Caps Lock held; Cmd either Super key. The chord counts
// in the frame its last key goes down: the letter while a modifier is held, or
// a Control or Super key (not Caps Lock) while the letter is already down.
bool chord(int letter, const Keyboard& keys);

}  // namespace hotkeys

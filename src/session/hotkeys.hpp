// The keyboard shortcuts every running game answers, whatever its own code
// does: fullscreen, the FPS overlay, quit in development, mute, GIF recording
// and screenshots. Checked once per frame, also while the pause menu is open.
#pragma once

#include "input/settings.hpp"

namespace session {

struct Session;

// Every hot key of this frame, in a fixed order.
void answer_hotkeys(Session& s);

// Alt+Enter: borderless windowed fullscreen on or off, remembered in the settings.
void toggle_fullscreen(Session& s);
// Shift+M: both volumes to 0, or back to 0.8 when both already are 0.
void toggle_mute(Session& s);
// F9 and Ctrl/Cmd+G: start or stop a GIF recording of the render target.
void toggle_recording(Session& s);
// F8 and Ctrl/Cmd+F: a PNG screenshot of the render target.
void save_screenshot(Session& s);

}  // namespace session

namespace hotkeys {

// The volume both take when a mute is toggled: 0 while either is above 0, else 0.8.
float mute_toggle_volume(const settings::Settings& s);

// The keys of one chord (a letter with Ctrl or Cmd) as read this frame.
struct ChordKeys {
  bool letter_pressed = false;  // the letter went down this frame
  bool letter_down = false;
  bool modifier_held = false;        // a Control key, Caps Lock or a Super key is down
  bool ctrl_or_cmd_pressed = false;  // a Control or Super key went down this frame (not Caps Lock)
};

// A chord counts in the frame its last key goes down: the letter while a
// modifier is held, or Ctrl/Cmd while the letter is already down.
bool chord(const ChordKeys& k);

}  // namespace hotkeys

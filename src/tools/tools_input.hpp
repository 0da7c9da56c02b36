// What the tools window's input handlers read in one frame: a plain snapshot,
// so that the handlers run on scripted input in tests.
#pragma once

#include <bitset>

#include "input/input_device.hpp"

namespace tools_input {

struct Snapshot {
  std::bitset<input_device::KEY_CODE_COUNT> down, pressed;
  float mouse_x = 0, mouse_y = 0;  // window coordinates, as raygui sees the cursor
  bool left_pressed = false;
  float dt = 0;  // seconds since the last frame
  double now = 0;  // seconds since the window opened

  bool key_down(int code) const { return code >= 0 && code < input_device::KEY_CODE_COUNT && down[code]; }
  bool key_pressed(int code) const { return code >= 0 && code < input_device::KEY_CODE_COUNT && pressed[code]; }
};

// The keyboard, the left mouse button, the cursor and the frame time now.
// Needs an open window.
Snapshot read();

}  // namespace tools_input

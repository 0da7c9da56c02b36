/*
 * Polls raylib once per call and copies the key, mouse and clock state into a plain value, leaving
 * key code 0 unset.
 */
#include "tools/tools_input.hpp"

#include <raylib.h>

namespace tools_input {

Snapshot read() {
  Snapshot s;
  for (int k = 1; k < input_device::KEY_CODE_COUNT; ++k) {
    s.down[k] = IsKeyDown(k);
    s.pressed[k] = IsKeyPressed(k);
  }
  const Vector2 m = GetMousePosition();
  s.mouse_x = m.x;
  s.mouse_y = m.y;
  s.left_pressed = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
  s.dt = GetFrameTime();
  s.now = GetTime();
  return s;
}

}  // namespace tools_input

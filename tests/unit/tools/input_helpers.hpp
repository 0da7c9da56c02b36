// Scripted frames for the tools window's input handlers.
#pragma once

#include <initializer_list>

#include "tools/tools_input.hpp"

namespace tools_test {

// A frame in which these keys were pressed (and are held).
inline tools_input::Snapshot pressed(std::initializer_list<int> keys) {
  tools_input::Snapshot s;
  for (int k : keys) {
    s.pressed[k] = true;
    s.down[k] = true;
  }
  return s;
}

// A frame in which these keys are held, lasting dt seconds.
inline tools_input::Snapshot held(std::initializer_list<int> keys, float dt) {
  tools_input::Snapshot s;
  for (int k : keys) s.down[k] = true;
  s.dt = dt;
  return s;
}

inline tools_input::Snapshot click(float x, float y) {
  tools_input::Snapshot s;
  s.mouse_x = x;
  s.mouse_y = y;
  s.left_pressed = true;
  return s;
}

}  // namespace tools_test

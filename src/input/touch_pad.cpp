#include "input/touch_pad.hpp"

namespace touch_pad {

namespace {

constexpr int kActions = 7;

std::uint8_t bit(int action) { return static_cast<std::uint8_t>(1u << (action - 1)); }
bool valid(int action) { return action >= 1 && action <= kActions; }

}  // namespace

void TouchPad::press(int action) {
  if (!valid(action)) return;
  // A second finger on a held control is no new press.
  if ((held_ & bit(action)) == 0) tapped_ |= bit(action);
  held_ |= bit(action);
}

void TouchPad::release(int action) {
  if (valid(action)) held_ &= static_cast<std::uint8_t>(~bit(action));
}

void TouchPad::release_all() { held_ = 0; }

void TouchPad::advance() {
  Frame next;
  // A tap that began and ended between two frames is down for one frame.
  next.down = held_ | tapped_;
  next.pressed = tapped_;
  next.released = static_cast<std::uint8_t>(frame_.down & ~next.down);
  next.pause = pause_;
  frame_ = next;
  tapped_ = 0;
  pause_ = false;
}

TouchPad& shared() {
  static TouchPad pad;
  return pad;
}

}  // namespace touch_pad

// On-screen touch controls: which actions the player's fingers hold on the
// web page's pad and whether its pause button was tapped. The page changes the
// pad between frames; the session takes one frame of it at the start of each
// frame, and every reader of that frame's devices sees the same snapshot.
// Presses are latched, so a tap shorter than a frame still counts once.
#pragma once

#include <cstdint>

namespace touch_pad {

// One frame of the pad; action n is bit n-1, as in every set of action flags.
struct Frame {
  std::uint8_t down = 0, pressed = 0, released = 0;
  bool pause = false;  // the pause button was tapped since the last frame
};

class TouchPad {
 public:
  // A finger lands on or leaves an action's control; numbers outside 1..7 are ignored.
  void press(int action);
  void release(int action);
  void release_all();
  void tap_pause() { pause_ = true; }

  // Ends the events of one frame and makes them its snapshot.
  void advance();
  const Frame& current() const { return frame_; }

 private:
  std::uint8_t held_ = 0;    // fingers on now
  std::uint8_t tapped_ = 0;  // pressed since the last frame, even if lifted again
  bool pause_ = false;
  Frame frame_;
};

// The page's one pad, fed by the web runtime's exported functions.
TouchPad& shared();

}  // namespace touch_pad

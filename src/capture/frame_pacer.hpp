// Frame delays for a GIF recording that plays as long as it was recorded.
// GIF delays are whole hundredths of a second and browsers show delays under
// 2/100 s as 10/100 s, so a 60 fps game cannot give every frame its own
// 1.67/100 s: frames come in with the time since the previous one, each kept
// frame gets a delay of at least 2/100 s, and a frame that would be shown
// too late is left out (at 60 fps one in six). Plain data, no clock of its own.
#pragma once

#include <optional>

namespace capture {

inline constexpr int MIN_FRAME_DELAY_CS = 2;

struct FramePacer {
  // Whether the arriving frame is kept, and the delay of the kept frame
  // before it, which this arrival has decided.
  struct Step {
    bool keep = false;
    std::optional<int> previous_delay;
  };

  // A frame arrives `dt` seconds after the one before (ignored for the first).
  Step arrive(double dt);
  // The recording ends: the last kept frame's delay, it being shown for as
  // long as the frame before the end; none when nothing was kept.
  std::optional<int> finish() const;

  bool started = false;
  double clock = 0;     // hundredths of a second from the first frame to the latest one
  long shown_at = 0;    // when the last kept frame starts in the file
  double last_dt = 0;   // seconds, the latest arrival's
};

}  // namespace capture

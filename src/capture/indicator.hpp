// The pulsing "REC" mark drawn over the window while a recording runs, never
// into the render target, so it is in no capture.
#pragma once

#include <raylib.h>

namespace indicator {

inline constexpr Color BASE{220, 60, 60, 255};

// BASE with alpha min(255, trunc((sin(4 t) × 0.4 + 0.6) × 255)) at `t`
// seconds: about 0.64 pulses a second.
Color colour(double t);

// A dot of radius 8 at (window_w − 20, 20) and "REC" at (window_w − 68, 9),
// size 24, spacing 0, in the current drawing.
void draw(const Font& font, int window_w, double t);

}  // namespace indicator

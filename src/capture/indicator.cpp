/*
 * Turns the time alone into a pulsing alpha and paints dot and label with that one colour, keeping
 * no state between calls.
 */
#include "capture/indicator.hpp"

#include <algorithm>
#include <cmath>

namespace indicator {

Color colour(double t) {
  const double a = std::trunc((std::sin(4 * t) * 0.4 + 0.6) * 255);
  Color c = BASE;
  c.a = static_cast<unsigned char>(std::clamp(a, 0.0, 255.0));
  return c;
}

void draw(const Font& font, int window_w, double t) {
  const Color c = colour(t);
  DrawCircle(window_w - 20, 20, 8, c);
  DrawTextEx(font, "REC", Vector2{static_cast<float>(window_w - 68), 9}, 24, 0, c);
}

}  // namespace indicator

#include "capture/frame_pacer.hpp"

#include <algorithm>
#include <cmath>

namespace capture {

namespace {

// A frame may start this much later in the file than it came (hundredths);
// later than that it is left out. Between one and two keeps five frames of
// six at 60 fps.
constexpr double MAX_LAG_CS = 1.5;

long delay_until(double clock, long shown_at) {
  return std::max<long>(MIN_FRAME_DELAY_CS, std::lround(clock - static_cast<double>(shown_at)));
}

}  // namespace

FramePacer::Step FramePacer::arrive(double dt) {
  if (!started) {
    started = true;
    return {true, std::nullopt};
  }
  if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
  last_dt = dt;
  clock += dt * 100;
  const long delay = delay_until(clock, shown_at);
  if (static_cast<double>(shown_at + delay) - clock > MAX_LAG_CS) return {false, std::nullopt};
  shown_at += delay;
  return {true, static_cast<int>(delay)};
}

std::optional<int> FramePacer::finish() const {
  if (!started) return std::nullopt;
  return static_cast<int>(delay_until(clock + last_dt * 100, shown_at));
}

}  // namespace capture

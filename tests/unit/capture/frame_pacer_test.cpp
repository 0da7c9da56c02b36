/*
 * Feeds the pacer made-up frame times and compares the GIF delays it hands out with the time that
 * passed. A kept frame's delay is known only when the next one is kept, so it arrives as the
 * previous delay, and the last one comes from finish(). Delays are in hundredths of a second.
 */
#include "capture/frame_pacer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

struct Played {
  int kept = 0;
  long centiseconds = 0;
  // Starts above any delay expected here, so the first one replaces it.
  int shortest = 1 << 30;
};

// `frames` arrivals, the k-th dt(k) seconds after the one before; the
// recording ends one more dt later.
Played play(int frames, const std::function<double(int)>& dt, double* recorded = nullptr) {
  capture::FramePacer p;
  Played out;
  double seconds = 0;
  auto delay = [&](int d) {
    out.centiseconds += d;
    out.shortest = std::min(out.shortest, d);
  };
  for (int k = 0; k < frames; ++k) {
    const double step = dt(k);
    // The first frame has nothing before it, so its step is left out; the dt(frames) added after
    // the loop makes up for it, and 600 frames span 600 steps.
    if (k > 0) seconds += step;
    const auto s = p.arrive(step);
    if (s.keep) ++out.kept;
    if (s.previous_delay) delay(*s.previous_delay);
    EXPECT_TRUE(s.keep || !s.previous_delay) << k;
  }
  seconds += dt(frames);
  if (auto last = p.finish()) delay(*last);
  if (recorded) *recorded = seconds;
  return out;
}

TEST(FramePacer, PlayedTimeFollowsRecordedTimeWithNoDelayUnderTwo) {
  struct Case {
    const char* what;
    std::function<double(int)> dt;
    int min_kept, max_kept;
  } cases[] = {
      {"60 fps: five frames of six", [](int) { return 1.0 / 60; }, 500, 500},
      {"50 fps: every frame", [](int) { return 1.0 / 50; }, 600, 600},
      {"30 fps: every frame, 3 and 4", [](int) { return 1.0 / 30; }, 600, 600},
      {"144 fps: at most 50 a second", [](int) { return 1.0 / 144; }, 200, 210},
      {"60 fps with jitter", [](int k) { return (k % 3 == 0 ? 0.011 : 0.0195); }, 350, 600},
      {"a long hitch", [](int k) { return k == 300 ? 1.5 : 1.0 / 60; }, 500, 600},
  };
  for (const Case& c : cases) {
    double recorded = 0;
    const Played p = play(600, c.dt, &recorded);
    EXPECT_GE(p.shortest, 2) << c.what;
    // At 60 fps, 600 steps last 10 s: 500 kept frames of 2 make 1000, and the 2 % allows 20 either
    // way.
    EXPECT_NEAR(static_cast<double>(p.centiseconds), recorded * 100, recorded * 100 * 0.02) << c.what;
    EXPECT_GE(p.kept, c.min_kept) << c.what;
    EXPECT_LE(p.kept, c.max_kept) << c.what;
  }
}

TEST(FramePacer, OneFrameOrNoneAndBadTimes) {
  capture::FramePacer none;
  EXPECT_EQ(none.finish(), std::nullopt);

  capture::FramePacer one;
  EXPECT_TRUE(one.arrive(123).keep);  // the first frame's dt counts for nothing
  EXPECT_EQ(one.finish(), 2);

  capture::FramePacer bad;
  (void)bad.arrive(0.02);
  for (double dt : {-1.0, std::nan(""), double{INFINITY}}) {
    const auto s = bad.arrive(dt);
    EXPECT_FALSE(s.keep) << dt;  // no time passed: shown too early, left out
  }
  // Only the first frame was kept, so it gets the shortest delay, as a lone frame does.
  EXPECT_EQ(bad.finish(), 2);
}

}  // namespace

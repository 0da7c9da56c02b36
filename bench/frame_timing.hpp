// Frame timing shared by the drawing benchmarks: the CPU time of one frame drawn
// into a render texture, after a few frames of warm-up.
#pragma once

#include <ctime>
#include <functional>

#include "raylib.h"

namespace frame_timing {

constexpr int WARMUP = 3;
constexpr int FRAMES = 20;
constexpr int ROUNDS = 5;

inline double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// With software GL most of a frame is rasterisation; a one-pixel scissor keeps
// every call's path (batching, flushes) and leaves the calls' own cost.
inline bool g_clip = false;

// Mean CPU seconds of one frame: begin texture mode, body, end (which flushes the batch).
inline double per_frame(RenderTexture2D& target, const std::function<void()>& body) {
  auto frame = [&] {
    BeginTextureMode(target);
    ClearBackground(BLACK);
    if (g_clip) BeginScissorMode(0, 0, 1, 1);
    body();
    if (g_clip) EndScissorMode();
    EndTextureMode();
  };
  for (int i = 0; i < WARMUP; ++i) frame();
  const double start = thread_cpu_seconds();
  for (int i = 0; i < FRAMES; ++i) frame();
  return (thread_cpu_seconds() - start) / FRAMES;
}

}  // namespace frame_timing

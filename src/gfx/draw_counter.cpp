#include "gfx/draw_counter.hpp"

#if !defined(__EMSCRIPTEN__)

// raylib reaches the driver through its GL loader's function pointers; the
// one it draws its batches with is swapped for a counting one while started.
extern "C" {
using DrawElements = void (*)(unsigned mode, int count, unsigned type, const void* indices);
extern DrawElements glad_glDrawElements;
}

namespace draw_counter {

namespace {

DrawElements g_real = nullptr;
Counts g_counts;

void counting(unsigned mode, int count, unsigned type, const void* indices) {
  ++g_counts.calls;
  g_counts.quads += count / 6;  // raylib draws a quad as two indexed triangles
  g_real(mode, count, type, indices);
}

}  // namespace

void start() {
  if (g_real != nullptr || glad_glDrawElements == nullptr) return;
  g_real = glad_glDrawElements;
  glad_glDrawElements = counting;
}

void stop() {
  if (g_real == nullptr) return;
  glad_glDrawElements = g_real;
  g_real = nullptr;
}

Counts take() {
  const Counts c = g_counts;
  g_counts = {};
  return c;
}

}  // namespace draw_counter

#else

namespace draw_counter {
void start() {}
void stop() {}
Counts take() { return {}; }
}  // namespace draw_counter

#endif

// Counts what is drawn: the graphics driver's draw calls and the quads they
// carry, for the frame profiler. Counting puts itself between raylib and the
// driver only while started, so nothing is counted, and nothing costs, otherwise.
// Desktop builds only; elsewhere the counts stay 0.
#pragma once

#include <cstdint>

namespace draw_counter {

struct Counts {
  std::int64_t calls = 0;
  std::int64_t quads = 0;
};

void start();
void stop();
// What was counted since the last take, reset.
Counts take();

}  // namespace draw_counter

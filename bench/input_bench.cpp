// Cost of turning one frame's device snapshot into an InputState, the work
// the session does once per frame before _update.
#include <benchmark/benchmark.h>

#include "input/input.hpp"

namespace {

input_device::DeviceState busy_frame() {
  input_device::DeviceState d;
  for (int k : {90, 263, 65, 340}) d.keys_down[k] = true;
  // The window is four times the 320x180 passed to sample in both directions, with the mouse at
  // its exact centre.
  d.window_w = 1280;
  d.window_h = 720;
  d.mouse_x = 640;
  d.mouse_y = 360;
  for (int i = 0; i < 4; ++i) {
    d.pads[i].available = true;
    // Pads 0 and 2 get the Xbox name, pads 1 and 3 the Nintendo one, so both names occur in each
    // sampled frame.
    d.pads[i].name = i % 2 ? "Nintendo Switch Pro Controller" : "Xbox Wireless Controller";
    d.pads[i].axes = {0.1f, -0.2f};
  }
  return d;
}

void BM_SampleKeyboardOnly(benchmark::State& st) {
  input_device::DeviceState d;
  d.keys_down[90] = true;
  d.window_w = 1280;
  d.window_h = 720;
  keymap::Keymap km;
  // The snapshot and keymap are built before the loop, so only sample is timed; DoNotOptimize
  // keeps its otherwise unused result from being discarded.
  for (auto _ : st) benchmark::DoNotOptimize(input::InputState::sample(d, false, km, false, std::nullopt, 320, 180));
}
BENCHMARK(BM_SampleKeyboardOnly);

void BM_SampleFourPads(benchmark::State& st) {
  const auto d = busy_frame();
  keymap::Keymap km;
  km.overrides[4] = 81;
  for (auto _ : st) benchmark::DoNotOptimize(input::InputState::sample(d, true, km, true, 1, 320, 180));
}
BENCHMARK(BM_SampleFourPads);

}  // namespace

BENCHMARK_MAIN();

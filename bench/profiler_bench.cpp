// What the frame profiler costs a game's Lua while it is shown: bunnymark's
// update of 10,000 sprites (the same motion as bench/bunnymark.py), frame
// after frame, with and without the profiler shown (its timer arming a
// one-shot sampling hook every millisecond), and the profiler's own work at
// the end of a frame. Hidden, the profiler has no hook at all.
#include <benchmark/benchmark.h>

#include "project/assets.hpp"
#include "script/lua_bind.hpp"
#include "session/profiler.hpp"

namespace {

constexpr const char* kBunnies = R"(
local n = 10000
local x, y, vx, vy = {}, {}, {}, {}
for i = 1, n do x[i] = i % 300; y[i] = i % 160; vx[i] = (i % 7) * 10 - 30; vy[i] = 0 end
function step(dt)
  for i = 1, n do
    vy[i] = vy[i] + 600 * dt
    x[i] = x[i] + vx[i] * dt
    y[i] = y[i] + vy[i] * dt
    if x[i] < 0 or x[i] > 304 then vx[i] = -vx[i] end
    if y[i] > 164 then y[i] = 164; vy[i] = -vy[i] * 0.85 end
  end
end
)";

void BunnyUpdate(benchmark::State& state) {
  assets::State L = assets::new_state();
  (void)lua::load(L.get(), kBunnies, "bunnies.lua");
  (void)lua::pcall(L.get(), 0, 0);
  profiler::Profiler p;
  if (state.range(0) != 0) p.attach(L.get());
  const lua::Ref step = lua::global_function(L.get(), "step");
  for (auto _ : state) {
    p.scripts_running(true);  // as the session does around the callbacks
    step.push();
    lua_pushnumber(L.get(), 1.0 / 60);
    benchmark::DoNotOptimize(lua::pcall(L.get(), 1, 0));
    p.scripts_running(false);
  }
  p.detach(L.get());
}
BENCHMARK(BunnyUpdate)->Arg(0)->Arg(1)->ArgName("profiler")->Unit(benchmark::kMillisecond);

void EndOfFrame(benchmark::State& state) {
  profiler::Profiler p;
  double now = 0;
  for (auto _ : state) {
    p.set_draws(20, 10000);
    p.set_memory(1 << 20, 4096, now);
    p.end_frame({1, 2, 0.5, 10}, now);
    now += 1.0 / 60;
  }
}
BENCHMARK(EndOfFrame);

}  // namespace

BENCHMARK_MAIN();

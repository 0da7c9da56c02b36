// Per-frame cost of the scripting layer: a draw scope binding thirteen
// wrapped functions and calling _draw, and one wrapped call.
#include <benchmark/benchmark.h>

#include <optional>

#include "script/api.hpp"
#include "project/assets.hpp"
#include "script/lua_bind.hpp"

namespace {

assets::State game_state(const char* script) {
  assets::State L = assets::new_state();
  (void)api::setup_api(L.get(), false, {});
  (void)lua::load(L.get(), script, "bench");
  (void)lua::pcall(L.get(), 0, 0);
  return L;
}

void DrawScope(benchmark::State& state) {
  assets::State L = game_state("function _draw(dt) gfx.f1(1, 2, 3) end");
  const char* names[13] = {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13"};
  const lua::Ref draw = lua::global_function(L.get(), "_draw");  // looked up once, as after a load
  int calls = 0;
  for (auto _ : state) {
    api::Scope scope(L.get());
    for (const char* n : names) {
      (void)scope.bind("gfx", n, {"number", "number", "number"}, [&calls](float, float, std::int32_t) { ++calls; });
    }
    benchmark::DoNotOptimize(scope.call(draw, 0.016));
  }
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(DrawScope);

void WrappedCall(benchmark::State& state) {
  assets::State L = game_state("");
  (void)api::set_function(L.get(), "gfx", "pixel", {"number", "number", "number"},
                          [](float x, float y, std::int32_t c) { benchmark::DoNotOptimize(x + y + c); });
  (void)lua::load(L.get(), "for i = 1, 1000 do gfx.pixel(i, 2.5, 7) end", "bench");
  lua::Ref loop = lua::Ref::pop(L.get());
  for (auto _ : state) {
    loop.push();
    benchmark::DoNotOptimize(lua::pcall(L.get(), 0, 0));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(WrappedCall);

// The wrapped call of a five-parameter drawing function (as gfx.spr_ex), and
// the same loop calling a bare library function: the difference is the
// binding's own cost per call.
void WrappedCallFiveArguments(benchmark::State& state) {
  assets::State L = game_state("");
  (void)api::set_function(L.get(), "gfx", "spr_ex", [](std::int32_t i, float x, float y, bool fx, bool fy) {
    benchmark::DoNotOptimize(i + x + y + fx + fy);
  });
  const bool bare = state.range(0) == 1;
  // Bound in a scope, as the draw scope binds it.
  std::optional<api::Scope> scope;
  if (state.range(0) == 2) {
    scope.emplace(L.get());
    (void)scope->bind("gfx", "spr_ex", [](std::int32_t i, float x, float y, bool fx, bool fy) {
      benchmark::DoNotOptimize(i + x + y + fx + fy);
    });
  }
  (void)lua::load(L.get(),
                  bare ? "local f = math.type for i = 1, 1000 do f(1 + i % 8, i % 300, i % 160, i % 2 == 0, i % 3 == 0) end"
                       : "local f = gfx.spr_ex for i = 1, 1000 do f(1 + i % 8, i % 300, i % 160, i % 2 == 0, i % 3 == 0) end",
                  "bench");
  lua::Ref loop = lua::Ref::pop(L.get());
  for (auto _ : state) {
    loop.push();
    benchmark::DoNotOptimize(lua::pcall(L.get(), 0, 0));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  state.SetLabel(bare ? "bare library function" : scope ? "scoped engine function" : "wrapped engine function");
}
BENCHMARK(WrappedCallFiveArguments)->Arg(1)->Arg(0)->Arg(2);

}  // namespace

BENCHMARK_MAIN();

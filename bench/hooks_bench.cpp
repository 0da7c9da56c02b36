// What the shared hook and the allocator it rides on cost, side by side with
// a state that has Lua's stock debug library: allocation-heavy code, a
// script count hook and a script line hook, alone and beside an engine hook.
#include <benchmark/benchmark.h>

#include "project/assets.hpp"
#include "script/hooks.hpp"
#include "script/lua_bind.hpp"

namespace {

assets::State stock_state() {
  assets::State L(luaL_newstate());
  luaL_openlibs(L.get());
  lua_gc(L.get(), LUA_GCGEN, 0, 0);
  return L;
}

void run(benchmark::State& state, lua_State* L, const char* setup, const char* body) {
  (void)lua::load(L, setup, "setup");
  (void)lua::pcall(L, 0, 0);
  (void)lua::load(L, body, "body");
  lua::Ref fn = lua::Ref::pop(L);
  for (auto _ : state) {
    fn.push();
    benchmark::DoNotOptimize(lua::pcall(L, 0, 0));
  }
}

constexpr const char* kAllocate = "for i = 1, 10000 do local t = {i, tostring(i)} end";
constexpr const char* kLoop = "local s = 0 for i = 1, 10000 do s = s + i end";
constexpr const char* kCountHook = "n = 0 debug.sethook(function() n = n + 1 end, '', 100)";
constexpr const char* kLineHook = "n = 0 debug.sethook(function() n = n + 1 end, 'l')";

void Allocate_Stock(benchmark::State& s) { run(s, stock_state().get(), "", kAllocate); }
void Allocate_Pomki(benchmark::State& s) { run(s, assets::new_state().get(), "", kAllocate); }
void CountHook_Stock(benchmark::State& s) { run(s, stock_state().get(), kCountHook, kLoop); }
void CountHook_Pomki(benchmark::State& s) { run(s, assets::new_state().get(), kCountHook, kLoop); }
void LineHook_Stock(benchmark::State& s) { run(s, stock_state().get(), kLineHook, kLoop); }
void LineHook_Pomki(benchmark::State& s) { run(s, assets::new_state().get(), kLineHook, kLoop); }

// The script's count hook beside an engine count hook of another period.
void CountHook_PomkiBesideEngine(benchmark::State& s) {
  assets::State L = assets::new_state();
  long long fired = 0;
  hooks::add(L.get(), {LUA_MASKCOUNT, 1000, [&fired](lua_State*, lua_Debug*) { ++fired; }});
  run(s, L.get(), kCountHook, kLoop);
  benchmark::DoNotOptimize(fired);
}

// An engine line hook alone, as a debugger with no breakpoint hit runs.
void EngineLineHook_Pomki(benchmark::State& s) {
  assets::State L = assets::new_state();
  long long lines = 0;
  hooks::add(L.get(), {LUA_MASKLINE, 0, [&lines](lua_State*, lua_Debug*) { ++lines; }});
  run(s, L.get(), "", kLoop);
  benchmark::DoNotOptimize(lines);
}

BENCHMARK(Allocate_Stock);
BENCHMARK(Allocate_Pomki);
BENCHMARK(CountHook_Stock);
BENCHMARK(CountHook_Pomki);
BENCHMARK(CountHook_PomkiBesideEngine);
BENCHMARK(LineHook_Stock);
BENCHMARK(LineHook_Pomki);
BENCHMARK(EngineLineHook_Pomki);

}  // namespace

BENCHMARK_MAIN();

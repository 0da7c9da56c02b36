// Converting a large save value to JSON and back: what one pomki.save / pomki.load
// costs inside a frame, for a table of N entities.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>

#include "project/save_json.hpp"

namespace {

// Returns an open state with the entity table on top of its stack, where the benchmarks read it as
// index -1; the caller must close the state.
lua_State* state_with_entities(int n) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  std::string chunk = "local t = {} for i = 1, " + std::to_string(n) +
                      " do t[i] = {name = 'enemy' .. i, x = i * 0.5, hp = i, tags = {'a', 'b'}} end return t";
  luaL_dostring(L, chunk.c_str());
  return L;
}

void BM_LuaToJson(benchmark::State& state) {
  lua_State* L = state_with_entities(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    // Index -1 is read anew each round, so the conversion has to leave the stack height unchanged.
    auto json = save::lua_to_json(L, -1);
    bytes = json->size();
    benchmark::DoNotOptimize(json);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  lua_close(L);
}

void BM_JsonToLua(benchmark::State& state) {
  lua_State* L = state_with_entities(static_cast<int>(state.range(0)));
  std::string json = *save::lua_to_json(L, -1);
  for (auto _ : state) {
    if (!save::json_to_lua(L, json)) state.SkipWithError("parse failed");
    // The parsed value lies above the original table; popping it stops the stack from growing by
    // one table per iteration.
    lua_pop(L, 1);
  }
  state.SetBytesProcessed(static_cast<int64_t>(json.size()) * state.iterations());
  lua_close(L);
}

BENCHMARK(BM_LuaToJson)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonToLua)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Preprocessor throughput next to the cost of compiling the same text with
// luaL_loadbuffer: every script pays both on load and on each live reload.
#include "script/preprocess.hpp"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <random>
#include <string>

namespace {

// About `bytes` of game-like Lua: functions with locals, loops, tables,
// compound assignments, strings holding operators, line and long comments,
// and multi-line long strings.
std::string make_source(std::size_t bytes) {
  // The fixed seed gives the same sequence on every run, so timings of different builds are taken
  // over identical text.
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  const char* ops[] = {"+=", "-=", "*=", "/=", "%="};
  std::string s;
  // The loop checks the size only before it adds a function, so the text ends past `bytes` by at
  // most one function; the spare 4096 bytes hold that and the closing line without a reallocation.
  s.reserve(bytes + 4096);
  s += "local M = {}\n";
  int fn = 0;
  while (s.size() < bytes) {
    const int id = fn++;
    s += "-- enemy behaviour " + std::to_string(id) + ": moves, shoots -- and scores\n";
    s += "function M.update_" + std::to_string(id) + "(self, dt)\n";
    s += "  local speed = self.speed or 40\n";
    s += "  self.pos.x += self.vel.x * dt\n";
    s += "  self.pos.y " + std::string(ops[pick(5)]) + " self.vel.y * dt + " +
         std::to_string(pick(100)) + "\n";
    s += "  for i = 1, #self.bullets do\n";
    s += "    local b = self.bullets[i]\n";
    s += "    b.t[i] -= dt -- age\n";
    s += "    if b.t[i] <= 0 then self.score = self.score + 10 * i end\n";
    s += "  end\n";
    // The operator and the brackets here stand inside quoted strings, so they are plain text,
    // neither an assignment nor a long string.
    s += "  State.label = \"hp -= \" .. tostring(self.hp) .. ' [[x]]'\n";
    s += "  self.timer %= 2.5\n";
    if (pick(4) == 0) {
      // A level-two bracket ends only at ]==], so the line with += in between is text, though it
      // reads much like a statement.
      s += "  local help = [==[\n  press x += 1 to jump\n  ]==]\n";
    }
    if (pick(6) == 0) {
      s += "  --[[ disabled:\n  self.hp -= 1\n  ]]\n";
    }
    s += "  return {x = self.pos.x, y = self.pos.y, n = speed}\n";
    s += "end\n\n";
  }
  s += "return M\n";
  return s;
}

const std::string& source() {
  static const std::string text = make_source(4 << 20);
  return text;
}

// Stock Lua has no compound assignment, so luaL_loadbuffer would reject the raw source; the
// compile benchmark needs this rewritten text.
const std::string& preprocessed() {
  static const std::string text = preprocess::preprocess(source());
  return text;
}

void BM_Preprocess(benchmark::State& state) {
  const std::string& src = source();
  for (auto _ : state) {
    std::string out = preprocess::preprocess(src);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}

void BM_LuaLoadBuffer(benchmark::State& state) {
  const std::string& code = preprocessed();
  lua_State* L = luaL_newstate();
  for (auto _ : state) {
    if (luaL_loadbuffer(L, code.data(), code.size(), "bench.lua") != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    // The compiled chunk is dropped and collected off the clock; otherwise earlier chunks would
    // pile up and their collection would weigh on later iterations.
    state.PauseTiming();
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code.size()));
  lua_close(L);
}

BENCHMARK(BM_Preprocess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaLoadBuffer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

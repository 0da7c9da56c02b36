// The frame profiler's accounting: the frame ring, the per-second memory and
// hotspot figures, and the sampling hook on a real state.
#include "session/profiler.hpp"

#include <gtest/gtest.h>

#include <string>

#include "project/assets.hpp"
#include "script/hooks.hpp"
#include "script/lua_bind.hpp"

namespace {

// Only the update part varies; the others add a fixed 13, which the total below relies on.
profiler::FrameSplit frame_of(double update) { return {update, 2, 1, 10}; }

TEST(Profiler, KeepsTheLastFramesOldestFirst) {
  profiler::Profiler p;
  // Ten frames more than the ring holds, so updates 0 to 9 are overwritten and 10 becomes the
  // oldest.
  for (int i = 0; i < profiler::HISTORY + 10; ++i) p.end_frame(frame_of(i), i / 60.0);
  const auto frames = p.frames();
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(profiler::HISTORY));
  EXPECT_EQ(frames.front().update, 10);
  EXPECT_EQ(frames.back().update, profiler::HISTORY + 9);
  EXPECT_EQ(frames.back().total(), profiler::HISTORY + 9 + 13);

  // A ring that isn't full yet returns just the frames it was given, with no empty slots.
  profiler::Profiler few;
  few.end_frame(frame_of(1), 0);
  few.end_frame(frame_of(2), 0.1);
  ASSERT_EQ(few.frames().size(), 2u);
  EXPECT_EQ(few.frames()[0].update, 1);
}

TEST(Profiler, RanksTheFunctionsOfTheLastWholeSecond) {
  profiler::Profiler p;
  // The first frame starts the one-second window at 0.0; samples taken before the frame at 1.0
  // belong to it.
  p.end_frame(frame_of(1), 0.0);
  const std::pair<const char*, int> samples[] = {{"main.lua:3", 50}, {"lib/a.lua:1", 20}, {"b.lua:9", 10},
                                                 {"c.lua:2", 10},    {"d.lua:4", 5},      {"e.lua:7", 5}};
  // 100 samples in all, so a count of 50 is a share of 0.5. The function that drops off the list
  // still counts in the total.
  for (const auto& [where, n] : samples)
    for (int i = 0; i < n; ++i) p.sample(where);
  EXPECT_TRUE(p.hotspots().empty());  // nothing until the second is over
  p.end_frame(frame_of(1), 0.5);
  EXPECT_TRUE(p.hotspots().empty());
  p.end_frame(frame_of(1), 1.0);
  const auto& top = p.hotspots();
  ASSERT_EQ(top.size(), static_cast<std::size_t>(profiler::TOP));
  EXPECT_EQ(top[0].where, "main.lua:3");
  EXPECT_DOUBLE_EQ(top[0].share, 0.5);
  EXPECT_EQ(top[1].where, "lib/a.lua:1");
  // Equal counts in name order; the sixth function falls off.
  EXPECT_EQ(top[2].where, "b.lua:9");
  EXPECT_EQ(top[3].where, "c.lua:2");
  EXPECT_EQ(top[4].where, "d.lua:4");

  // The next second starts empty.
  p.sample("f.lua:1");
  p.end_frame(frame_of(1), 2.0);
  ASSERT_EQ(p.hotspots().size(), 1u);
  // One sample out of one: the previous second's 100 no longer weigh on the share.
  EXPECT_DOUBLE_EQ(p.hotspots()[0].share, 1.0);
}

TEST(Profiler, CollectedBytesPerSecond) {
  profiler::Profiler p;
  p.set_memory(4096, 1000, 0.0);
  p.end_frame(frame_of(1), 0.0);
  p.set_memory(8192, 1000 + 3000, 1.5);
  p.end_frame(frame_of(1), 1.5);
  EXPECT_EQ(p.memory_in_use(), 8192u);
  // 3000 bytes freed between the two readings over 1.5 s gives 2000 per second, so the rate uses
  // the real length of the window. The first reading's 1000 is just the starting point.
  EXPECT_DOUBLE_EQ(p.collected_per_second(), 2000.0);
}

// Runs busy(n) `times` times, with the callbacks' window open or not.
void run_busy(lua_State* L, int busy, profiler::Profiler& p, bool in_window, int times = 1) {
  // `busy` must be an absolute stack index, since the pushes would shift a relative one. The
  // window closes again after each call, so the next call starts from a known state.
  for (int i = 0; i < times; ++i) {
    p.scripts_running(in_window);
    lua_pushvalue(L, busy);
    lua_pushinteger(L, 3000000);
    ASSERT_TRUE(lua::pcall(L, 1, 0));
    p.scripts_running(false);
  }
}

TEST(Profiler, TheSamplingHookNamesLuaFunctionsAndLeavesWithDetach) {
  auto L = assets::new_state();
  ASSERT_TRUE(L);
  ASSERT_TRUE(lua::load(L.get(),
                        "local function busy(n)\n"
                        "  local s = 0\n"
                        "  for i = 1, n do s = s + i % 7 end\n"
                        "  return s\n"
                        "end\n"
                        "return busy\n",
                        "game/main.lua"));
  ASSERT_TRUE(lua::pcall(L.get(), 0, 1));
  // The function stays at this index for the rest of the test; the calls pop their own copy and
  // argument.
  const int busy = lua_gettop(L.get());
  profiler::Profiler p;
  p.end_frame(frame_of(1), 0.0);
  p.attach(L.get());
  EXPECT_TRUE(p.attached());
  // Outside the game's callbacks nothing is sampled.
  run_busy(L.get(), busy, p, false);
  // Closes a second in which the function ran but the window was shut, so the next second holds
  // just the samples of the open run.
  p.end_frame(frame_of(1), 1.0);
  EXPECT_TRUE(p.hotspots().empty());
  run_busy(L.get(), busy, p, true);
  p.end_frame(frame_of(1), 2.0);
  ASSERT_FALSE(p.hotspots().empty());
  // The name is the chunk's name and the line where the function is defined, not the line of the
  // loop being run.
  EXPECT_EQ(p.hotspots()[0].where, "game/main.lua:1");
  EXPECT_GT(p.hotspots()[0].share, 0.9);

  p.detach(L.get());
  EXPECT_FALSE(p.attached());
  // The window is open this time, so an empty list can only come from the missing hook.
  run_busy(L.get(), busy, p, true);
  p.end_frame(frame_of(1), 3.0);
  EXPECT_TRUE(p.hotspots().empty());
}

TEST(Profiler, TheStateCountsWhatItFrees) {
  auto L = assets::new_state();
  // Taken as a baseline because creating the state may already have freed memory.
  const auto before = hooks::freed_bytes(L.get());
  ASSERT_TRUE(lua::load(L.get(), "for i = 1, 1000 do local t = {i, i, i} end collectgarbage()", "x"));
  ASSERT_TRUE(lua::pcall(L.get(), 0, 0));
  // A thousand tables with three 8-byte values each hold at least 24000 bytes, and the explicit
  // collection frees them before the count is read.
  EXPECT_GT(hooks::freed_bytes(L.get()) - before, 1000u * 3 * 8);
}

}  // namespace

// The frame profiler of `pomki dev` (F3): where each of the last 240 frames
// went (_update, _draw, the engine's own work, presentation), the last
// frame's draw calls and quads, Lua's memory, and the Lua functions that took
// most time over the last second, found by sampling. The accounting is plain
// data, testable without a window or Lua. attach() starts a timer thread that
// every millisecond, while the game's callbacks run, arms the multiplexer's
// one-shot hook (script/hooks): the main thread then samples the running
// function at its next instruction, so no hook slows the other instructions
// down. detach() stops it all, so a hidden profiler costs nothing.
// Owned by the session, which detaches it before its Lua state closes.
#pragma once

#include <lua.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "script/hooks.hpp"

namespace profiler {

inline constexpr int HISTORY = 240;
// Milliseconds between two samples of the running Lua function.
inline constexpr int SAMPLE_INTERVAL_MS = 1;
inline constexpr int TOP = 5;

// Milliseconds of one frame, by part.
struct FrameSplit {
  double update = 0, draw = 0, engine = 0, present = 0;
  double total() const { return update + draw + engine + present; }
};

// A Lua function and its share of the samples of the last whole second.
struct Hotspot {
  std::string where;  // "file:line" of the function's definition
  double share = 0;   // 0..1
};

// How a sample names a function's file: the chunk name the engine gave it,
// or `fallback` for code loaded from a string.
std::string_view source_name(std::string_view source, std::string_view fallback);

class Profiler {
 public:
  Profiler() = default;
  ~Profiler();  // stops the timer; detach() first, while the state lives
  Profiler(const Profiler&) = delete;
  Profiler& operator=(const Profiler&) = delete;
  // Forgets every figure; the sampling goes on if attached.
  void reset();

  // One finished frame; `now` in seconds, as the frame clock counts.
  void end_frame(const FrameSplit& split, double now);
  // The frames kept, oldest first.
  std::vector<FrameSplit> frames() const;

  // What the graphics driver was asked for in the last frame.
  void set_draws(std::int64_t calls, std::int64_t quads) {
    draw_calls_ = calls;
    quads_ = quads;
  }
  std::int64_t draw_calls() const { return draw_calls_; }
  std::int64_t quads() const { return quads_; }

  // Lua's heap after a frame: in use, and the state's freed total so far.
  void set_memory(std::uint64_t in_use, std::uint64_t freed_total, double now);
  std::uint64_t memory_in_use() const { return in_use_; }
  double collected_per_second() const { return collected_per_s_; }

  // One sample of the running function (by the hook), and the ranking of the
  // last whole second.
  void sample(std::string_view where);
  // The hook's cheaper form: a function by its chunk's source and first line,
  // named only when the second closes. `source` must outlive the second (Lua
  // keeps a loaded chunk's source string while its functions run).
  void sample(const char* source, int line);
  const std::vector<Hotspot>& hotspots() const { return hotspots_; }

  // Starts or stops sampling L; samples of a hidden profiler are dropped with it.
  void attach(lua_State* L);
  void detach(lua_State* L);
  bool attached() const { return hook_ != 0; }
  // Around the game's callbacks: samples are taken only meanwhile, so time
  // spent outside Lua is not put on the first function to run after it.
  void scripts_running(bool running) {
    if (running != ((window_.load() & 1) != 0)) window_.fetch_add(1);
  }

 private:
  void close_second(double now);

  std::array<FrameSplit, HISTORY> ring_{};
  int count_ = 0, head_ = 0;  // frames kept; where the next one goes
  std::int64_t draw_calls_ = 0, quads_ = 0;
  std::uint64_t in_use_ = 0;
  std::uint64_t freed_at_second_ = 0;
  double collected_per_s_ = 0;
  double second_start_ = -1;
  std::uint64_t freed_last_ = 0;
  struct Site {
    const char* source;
    int line;
    bool operator==(const Site&) const = default;
  };
  struct SiteHash {
    std::size_t operator()(const Site& s) const { return std::hash<const void*>()(s.source) ^ (std::size_t(s.line) << 1); }
  };
  std::unordered_map<std::string, std::uint64_t> samples_;  // this second's, by name
  std::unordered_map<Site, std::uint64_t, SiteHash> sites_;  // this second's, from the hook
  std::uint64_t sample_total_ = 0;
  std::vector<Hotspot> hotspots_;
  hooks::Id hook_ = 0;
  std::thread timer_;
  std::atomic<bool> stop_{false};
  // Odd while the callbacks run; each opening and closing counts one up.
  std::atomic<unsigned> window_{0};
  std::atomic<unsigned> armed_in_{0};  // the window the last arming happened in
};

}  // namespace profiler

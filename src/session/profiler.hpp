// The frame profiler of `pomki dev` (F3): where each of the last 240 frames
// went (_update, _draw, the engine's own work, presentation), the last
// frame's draw calls and quads, Lua's memory, and the Lua functions that took
// most time over the last second, found by a sampling hook. The accounting is
// plain data, testable without a window or Lua; attach() and detach() put the
// sampling hook on a state and take it off, so a hidden profiler costs nothing.
// Owned by the session.
#pragma once

#include <lua.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/hooks.hpp"

namespace profiler {

inline constexpr int HISTORY = 240;
// Instructions between two samples of the running Lua function.
inline constexpr int SAMPLE_EVERY = 10000;
inline constexpr int TOP = 5;
// A count hook slows every Lua instruction down, whatever its count: only one
// frame in this many is sampled, so the profiler shown costs the game a
// fraction of that.
inline constexpr int SAMPLED_FRAME_EVERY = 8;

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

  // Starts or stops the sampling hook on L; samples of a hidden profiler are
  // dropped with it.
  void attach(lua_State* L);
  void detach(lua_State* L);
  bool attached() const { return hook_ != 0; }
  // At the start of each frame while shown: the hook on for a sampled frame, off otherwise.
  void begin_frame(lua_State* L);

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
  int frame_index_ = 0;
};

}  // namespace profiler

/*
 * Collects frame times in a ring and Lua samples in per-second tallies, and turns the tallies into
 * a ranking about once a second. end_frame drives the clock: once a second has passed,
 * close_second names the sampled sites, ranks them and empties the tallies. Between attach and
 * detach a timer thread arms the hook, and the hook does the counting. That thread shares nothing
 * but atomics with the rest, so the maps need no lock.
 */
#include "session/profiler.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

namespace profiler {

void Profiler::end_frame(const FrameSplit& split, double now) {
  ring_[head_] = split;
  head_ = (head_ + 1) % HISTORY;
  count_ = std::min(count_ + 1, HISTORY);
  if (second_start_ < 0) second_start_ = now;
  if (now - second_start_ >= 1.0) close_second(now);
}

std::vector<FrameSplit> Profiler::frames() const {
  std::vector<FrameSplit> out;
  out.reserve(count_);
  // With 240 frames kept and head_ at 5, i = 0 gives slot 5, the oldest, and i = 239 gives slot 4,
  // the newest. Adding HISTORY keeps the left side of % from going negative.
  for (int i = 0; i < count_; ++i) out.push_back(ring_[(head_ - count_ + i + HISTORY) % HISTORY]);
  return out;
}

void Profiler::set_memory(std::uint64_t in_use, std::uint64_t freed_total, double now) {
  in_use_ = in_use;
  freed_last_ = freed_total;
  // The first call after a reset takes the freed total as its base, so earlier collections do not
  // count as this second's. That needs set_memory to run before end_frame, which opens the second
  // too.
  if (second_start_ < 0) {
    second_start_ = now;
    freed_at_second_ = freed_total;
  }
}

void Profiler::sample(std::string_view where) {
  ++samples_[std::string(where)];
  ++sample_total_;
}

void Profiler::sample(const char* source, int line) {
  ++sites_[Site{source, line}];
  ++sample_total_;
}

void Profiler::close_second(double now) {
  for (const auto& [site, n] : sites_) {
    // Added, not assigned: different sites can end up with the same name, such as "?:1" for two
    // chunks loaded from strings.
    samples_[fmt::format("{}:{}", source_name(site.source ? site.source : "", "?"), site.line)] += n;
  }
  sites_.clear();
  const double span = now - second_start_;
  collected_per_s_ = span > 0 ? static_cast<double>(freed_last_ - freed_at_second_) / span : 0;
  freed_at_second_ = freed_last_;
  second_start_ = now;

  std::vector<std::pair<std::string, std::uint64_t>> ranked(samples_.begin(), samples_.end());
  // Most samples first; equal counts by name, so the list does not flicker.
  std::sort(ranked.begin(), ranked.end(),
            [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
  hotspots_.clear();
  // Shares are of all samples, so the five listed may add up to less than 1. Without samples the
  // loop never divides.
  for (std::size_t i = 0; i < ranked.size() && i < static_cast<std::size_t>(TOP); ++i)
    hotspots_.push_back({ranked[i].first, static_cast<double>(ranked[i].second) / static_cast<double>(sample_total_)});
  samples_.clear();
  sample_total_ = 0;
}

std::string_view source_name(std::string_view source, std::string_view fallback) {
  // Lua's marks for file and custom chunk names: "@main.lua" becomes "main.lua", whatever its
  // length.
  if (!source.empty() && (source[0] == '@' || source[0] == '=')) return source.substr(1);
  // The engine names chunks by their project path; code loaded from a string
  // is named by its text, which is no name.
  if (source.find('\n') != std::string_view::npos || source.size() > 80) return fallback;
  return source;
}

Profiler::~Profiler() {
  stop_ = true;
  if (timer_.joinable()) timer_.join();
}

void Profiler::reset() {
  ring_ = {};
  count_ = head_ = 0;
  draw_calls_ = quads_ = 0;
  in_use_ = freed_at_second_ = freed_last_ = 0;
  collected_per_s_ = 0;
  second_start_ = -1;
  samples_.clear();
  sites_.clear();
  sample_total_ = 0;
  hotspots_.clear();
}

void Profiler::attach(lua_State* L) {
  if (hook_ != 0) return;
  hook_ = hooks::add_async(L, [this](lua_State* T, lua_Debug* ar) {
    // Armed while a callback ran, reached after it ended: no sample of it.
    if (armed_in_.load() != window_.load()) return;
    if (!lua_getstack(T, 0, ar) || !lua_getinfo(T, "S", ar)) return;
    if (ar->what[0] == 'C') return;
    sample(ar->source, ar->linedefined);
  });
  if (hook_ == 0) return;
  // An earlier detach leaves this true, which would end the new thread at once.
  stop_ = false;
  timer_ = std::thread([this, armer = hooks::armer(L)] {
    while (!stop_.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(SAMPLE_INTERVAL_MS));
      const unsigned w = window_.load();
      if ((w & 1) == 0) continue;
      armed_in_.store(w);
      hooks::arm(armer);
    }
  });
}

void Profiler::detach(lua_State* L) {
  if (hook_ == 0) return;
  // The thread is joined before the hook goes, so nothing can arm a removed hook.
  stop_ = true;
  if (timer_.joinable()) timer_.join();
  hooks::remove(L, hook_);
  hook_ = 0;
  samples_.clear();
  sites_.clear();
  sample_total_ = 0;
}

}  // namespace profiler

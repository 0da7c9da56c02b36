// A download's progress as one self-overwriting line on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace progress {

// "[pomki] downloaded 1048576 of 4194304 bytes", or without " of ..." when the
// total is unknown.
std::string line(std::uint64_t so_far, std::uint64_t total);

// Redraws the line on `out` at most every `interval`, first once `delay` has
// passed since the first bytes, so a short download prints nothing; ends a
// shown line with a line feed. One meter serves one transfer after another.
class Meter {
 public:
  Meter(std::FILE* out, std::chrono::milliseconds delay, std::chrono::milliseconds interval);
  void update(std::uint64_t so_far, std::uint64_t total, bool done);

 private:
  std::FILE* out_;
  std::optional<std::chrono::steady_clock::time_point> start_;  // the transfer's first bytes
  std::chrono::steady_clock::time_point last_{};
  std::chrono::milliseconds delay_;
  std::chrono::milliseconds interval_;
  bool shown_ = false;
};

// A meter on standard error when it is a terminal; otherwise none, so logs and
// pipes stay free of carriage returns.
std::function<void(std::uint64_t, std::uint64_t, bool)> for_stderr();

}  // namespace progress

/*
 * Prints byte counts over one another on a single line, limited in rate by a Meter that for_stderr
 * wraps in a callback. A call with `done` resets the meter for the next transfer.
 */
#include "export/progress.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <memory>

namespace progress {

std::string line(std::uint64_t so_far, std::uint64_t total) {
  if (total == 0) return fmt::format("[pomki] downloaded {} bytes", so_far);
  return fmt::format("[pomki] downloaded {} of {} bytes", so_far, total);
}

Meter::Meter(std::FILE* out, std::chrono::milliseconds delay, std::chrono::milliseconds interval)
    : out_(out), delay_(delay), interval_(interval) {}

void Meter::update(std::uint64_t so_far, std::uint64_t total, bool done) {
  const auto now = std::chrono::steady_clock::now();
  if (done) {
    // The last figure, then leave the line for the messages that follow.
    if (shown_) std::fputs(("\r" + line(so_far, total) + "\n").c_str(), out_);
    std::fflush(out_);
    shown_ = false;
    start_.reset();
    return;
  }
  if (!start_) start_ = now;
  // With a delay of 500 ms and an interval of 100 ms, updates at 0, 300, 520, 560 and 630 ms draw
  // at 520 and 630.
  if (now - *start_ < delay_) return;
  if (shown_ && now - last_ < interval_) return;
  // Figures only grow, so each line covers the one before it.
  std::fputs(("\r" + line(so_far, total)).c_str(), out_);
  std::fflush(out_);
  shown_ = true;
  last_ = now;
}

std::function<void(std::uint64_t, std::uint64_t, bool)> for_stderr() {
  if (!isatty(fileno(stderr))) return nullptr;
  // Copies of the returned function share this one meter, and with it the timing state.
  auto meter = std::make_shared<Meter>(stderr, std::chrono::milliseconds(500), std::chrono::milliseconds(100));
  return [meter](std::uint64_t so_far, std::uint64_t total, bool done) { meter->update(so_far, total, done); };
}

}  // namespace progress

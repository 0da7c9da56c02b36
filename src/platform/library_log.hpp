// The console output of the libraries under the engine. raylib's
// informational lines are dropped; its warnings and errors become tagged
// engine lines, or are collected by a Capture so that the engine can fold
// them into its own message. ALSA's own error printing (Linux) is silenced: when
// sound fails, the engine says so in one line.
#pragma once

#include <string>
#include <vector>

namespace library_log {

// Routes raylib's log through the engine's console lines and silences ALSA.
// Idempotent; call it before the first raylib call of a session.
void install();

// While alive, raylib's warnings and errors are collected here instead of
// printed (each distinct text once, in order). Fatal ones are still printed.
// Of nested captures the newest collects; its predecessor resumes after it.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // The collected texts, oldest first.
  std::vector<std::string> lines() const;
  // The collected texts joined with "; ", or empty.
  std::string joined() const;

 private:
  Capture* previous_ = nullptr;
  std::vector<std::string> lines_;
  friend struct Sink;  // the log callback, which fills lines_
};

}  // namespace library_log

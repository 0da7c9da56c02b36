/*
 * Routes raylib's log messages either to the engine's console lines or into the newest live
 * Capture, and gives ALSA a handler that prints nothing. install() registers the callbacks; after
 * that, a message that passes the level filter is formatted first and then routed under one mutex.
 * That mutex guards both the capture slot and the lines a Capture holds. Captures form a stack
 * through previous_, pushed by the constructor and popped by the destructor.
 */
#include "platform/library_log.hpp"

#include <raylib.h>
#if POMKI_ALSA
#include <alsa/asoundlib.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/msg.hpp"

namespace library_log {

// The log callback's access to the active capture.
struct Sink {
  static void add(Capture& c, std::string text) {
    for (const auto& l : c.lines_)
      if (l == text) return;
    c.lines_.push_back(std::move(text));
  }
};

namespace {

// raylib may log from its mixing thread, so the capture slot is guarded.
std::mutex& guard() {
  static std::mutex m;
  return m;
}
Capture* current = nullptr;

std::string format(const char* text, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures. It reads a copy because a va_list that has been read cannot be
  // read again, and args is still needed for the real print.
  const int n = std::vsnprintf(nullptr, 0, text, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  std::vsnprintf(out.data(), out.size() + 1, text, args);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

void on_raylib_log(int level, const char* text, va_list args) {
  if (level < LOG_WARNING || text == nullptr) return;
  std::string line = format(text, args);
  {
    // The block ends the lock before anything is printed or the process exits. A fatal message
    // skips the capture, since nobody could read it after the exit.
    std::lock_guard lock(guard());
    if (current != nullptr && level != LOG_FATAL) {
      Sink::add(*current, std::move(line));
      return;
    }
  }
  if (level == LOG_WARNING) msg::warn("{}", line);
  else msg::err("{}", line);
  // raylib's own handler ends the process on a fatal message; keep that.
  if (level == LOG_FATAL) std::exit(EXIT_FAILURE);
}

#if POMKI_ALSA
void on_alsa_error(const char*, int, const char*, int, const char*, ...) {}
#endif

}  // namespace

void install() {
  SetTraceLogLevel(LOG_WARNING);
  SetTraceLogCallback(on_raylib_log);
#if POMKI_ALSA
  snd_lib_error_set_handler(on_alsa_error);
#endif
}

Capture::Capture() {
  std::lock_guard lock(guard());
  previous_ = current;
  current = this;
}

Capture::~Capture() {
  std::lock_guard lock(guard());
  if (current == this) current = previous_;
}

std::vector<std::string> Capture::lines() const {
  std::lock_guard lock(guard());
  return lines_;
}

std::string Capture::joined() const {
  std::string out;
  // lines() takes the mutex and returns a copy, so this must not be called with guard() held:
  // std::mutex is not recursive.
  for (const auto& l : lines()) {
    if (!out.empty()) out += "; ";
    out += l;
  }
  return out;
}

}  // namespace library_log

// Tagged console lines: errors and warnings on stderr, information on stdout.
#pragma once

#include <fmt/format.h>

#include <cstdio>
#include <string_view>

namespace msg {

enum class Level { Err, Info, Warn };

// The whole line, plain ("[pomki] text\n") or coloured, as it is printed.
std::string format_line(Level level, std::string_view text, bool colour);
// Whether a line for `level` is coloured now: no NO_COLOR and the stream is a terminal.
bool use_colour(Level level);
// Prints one line with a single write; never fails the caller.
void print(Level level, std::string_view text);

template <class... Args>
void err(fmt::format_string<Args...> f, Args&&... args) {
  print(Level::Err, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void info(fmt::format_string<Args...> f, Args&&... args) {
  print(Level::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void warn(fmt::format_string<Args...> f, Args&&... args) {
  print(Level::Warn, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace msg

// Tagged console lines: errors and warnings on stderr, information on stdout.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace msg {

enum class Level { Err, Info, Warn };

// The text with every control character but line feed and tab (C0, DEL and
// C1) shown as "?": a message may carry what a server or a file name said,
// which must not move the cursor, retitle or recolour the terminal.
std::string printable(std::string_view text);
// At most `max_bytes` of the text, cut at a character boundary and ended with
// "…" when it was longer: for what a server says, which may be huge.
std::string cut(std::string_view text, std::size_t max_bytes);

// The whole line, plain ("[pomki] text\n") or coloured, as it is printed;
// the text goes through `printable`.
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

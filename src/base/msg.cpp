#include "base/msg.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace msg {

namespace {

FILE* stream_for(Level level) { return level == Level::Info ? stdout : stderr; }

const char* colour_for(Level level) {
  switch (level) {
    case Level::Err: return "\x1b[31m";
    case Level::Info: return "\x1b[32m";
    case Level::Warn: return "\x1b[33m";
  }
  return "";
}

}  // namespace

std::string format_line(Level level, std::string_view text, bool colour) {
  std::string line;
  line.reserve(text.size() + 32);
  if (colour) {
    line += "\x1b[2m[pomki]\x1b[0m ";
    line += colour_for(level);
    line += text;
    line += "\x1b[0m\n";
  } else {
    line += "[pomki] ";
    line += text;
    line += '\n';
  }
  return line;
}

bool use_colour(Level level) {
#if defined(__EMSCRIPTEN__)
  // The runtime's streams count as terminals, but they end in the browser's
  // console, which shows escape codes as text.
  (void)level;
  return false;
#else
  if (std::getenv("NO_COLOR") != nullptr) return false;
  return isatty(fileno(stream_for(level))) != 0;
#endif
}

void print(Level level, std::string_view text) {
  FILE* out = stream_for(level);
  const std::string line = format_line(level, text, use_colour(level));
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

}  // namespace msg

/*
 * Turns a message into one tagged terminal line and writes it out. print picks the stream,
 * use_colour asks about that same stream, and format_line builds the text that goes out in one
 * fwrite. Nothing is kept between calls.
 */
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

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    // The cast to unsigned matters: where char is signed, the bytes of multi-byte characters would
    // compare below 0x20 and turn into "?".
    const auto c = static_cast<unsigned char>(text[at]);
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) {
      out += '?';
      ++at;
    } else if (c == 0xc2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[at + 1]) <= 0x9f) {
      out += '?';  // U+0080..U+009F, the C1 controls (CSI among them)
      at += 2;
    } else {
      out += text[at++];
    }
  }
  return out;
}

// The ellipsis comes on top of the limit: "a€b" cut at 2 lands inside the three-byte "€", steps
// back to 1 and gives "a…", four bytes.
std::string cut(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  size_t end = max_bytes;
  // Back to the start of a character: never half of one.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "\u2026";
}

std::string format_line(Level level, std::string_view text_in, bool colour) {
  // Cleaned before the colour codes go on, since printable would turn their ESC bytes into "?"
  // too.
  const std::string text = printable(text_in);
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

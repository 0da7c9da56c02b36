// The player-facing text of a JSON library error.
#pragma once

#include <exception>
#include <string>

namespace json_error {

// The exception's text without the library's "[json.exception.parse_error.101] "
// tag, which means nothing to a player.
inline std::string text(const std::exception& e) {
  std::string t = e.what();
  if (t.starts_with("[json.exception.")) {
    if (auto end = t.find("] "); end != std::string::npos) t.erase(0, end + 2);
  }
  return t;
}

}  // namespace json_error

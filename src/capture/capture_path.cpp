/*
 * Builds capture file names and finds a free one. next_capture_path creates the folder, then tries
 * names from capture_file_name with a rising number; the time stays fixed during the search, so
 * only the suffix changes.
 */
#include "capture/capture_path.hpp"

#include <fmt/format.h>

#include <system_error>

#include "base/files.hpp"

namespace fs = std::filesystem;

namespace capture {

fs::path captures_dir() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec || cwd.empty()) cwd = ".";
  return cwd / "captures";
}

std::string capture_prefix(std::string_view game_id) {
  // "com.example.pong" gives "pong"; an id without a dot is taken whole, and one ending in a dot
  // gives "pomki".
  const auto dot = game_id.rfind('.');
  std::string last(dot == std::string_view::npos ? game_id : game_id.substr(dot + 1));
  if (last.empty() || last == "unknown") return "pomki";
  return last;
}

std::string capture_file_name(std::string_view prefix, std::string_view ext, std::time_t utc, unsigned n) {
  std::tm tm{};
#if defined(_WIN32)
  gmtime_s(&tm, &utc);
#else
  gmtime_r(&utc, &tm);
#endif
  // tm counts years from 1900 and months from 0: utc 0 with prefix "pong" and ext "gif" gives
  // "pong-19700101-000000.gif".
  std::string name = fmt::format("{}-{:04}{:02}{:02}-{:02}{:02}{:02}", prefix, tm.tm_year + 1900, tm.tm_mon + 1,
                                 tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (n > 0) name += fmt::format("-{}", n);
  name += '.';
  name += ext;
  return name;
}

Result<fs::path> next_capture_path(const fs::path& dir, std::string_view prefix, std::string_view ext,
                                   std::time_t utc) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return files::path_error("creating", dir, ec);
  for (unsigned n = 0;; ++n) {
    fs::path candidate = dir / capture_file_name(prefix, ext, utc, n);
    std::error_code st;
    // A status that cannot be read ends the search too, not only a free name.
    if (!fs::exists(fs::symlink_status(candidate, st))) return candidate;
  }
}

Result<fs::path> next_capture_path(const fs::path& dir, std::string_view prefix, std::string_view ext) {
  return next_capture_path(dir, prefix, ext, std::time(nullptr));
}

}  // namespace capture

// Where captures go and what they are called: "<prefix>-YYYYMMDD-HHMMSS.<ext>"
// in UTC, with "-1", "-2", ... before the extension when that name is taken.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace capture {

// The working directory joined with "captures"; "." joined with it when the
// working directory cannot be read.
std::filesystem::path captures_dir();

// The file-name stem: the game id's last "."-separated component, or "pomki"
// when that is empty or "unknown".
std::string capture_prefix(std::string_view game_id);

// The name for `utc` with collision number `n` (0: none).
std::string capture_file_name(std::string_view prefix, std::string_view ext, std::time_t utc, unsigned n = 0);

// Creates `dir` with its parents, then answers the first name for `utc` that
// nothing in `dir` holds yet (a dangling link counts as taken).
Result<std::filesystem::path> next_capture_path(const std::filesystem::path& dir, std::string_view prefix,
                                                std::string_view ext, std::time_t utc);
// The same for the current time.
Result<std::filesystem::path> next_capture_path(const std::filesystem::path& dir, std::string_view prefix,
                                                std::string_view ext);

}  // namespace capture

// Whole-file writes for the scaffold commands.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace scaffold {

enum class WriteMode {
  CreateNew,  // fail when anything is already at the path: never overwrite
  Replace,    // create, or truncate and overwrite in place
};

// Writes all of `content`; the OS error when opening or writing fails.
std::error_code write_bytes(const std::filesystem::path& path, std::string_view content, WriteMode mode);

}  // namespace scaffold

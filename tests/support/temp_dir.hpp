// A directory that exists for one test and is removed with it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/temp_dir.hpp"

namespace testing_support {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }
  // Writes `content` to path()/rel, creating parent directories.
  std::filesystem::path write(std::string_view rel, std::string_view content) const;

 private:
  temp_dir::TempDir dir_;
};

std::string read_file(const std::filesystem::path& p);

// What lies below a temporary area `tmp` (relative paths, sorted) apart from
// the export's work area folder and its lock file, which stay by design.
std::vector<std::string> leftovers(const std::filesystem::path& tmp);

}  // namespace testing_support

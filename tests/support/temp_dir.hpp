// A directory that exists for one test and is removed with it.
#pragma once

#include <filesystem>
#include <string_view>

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

}  // namespace testing_support

// A folder whose disk fills up after a given number of bytes, for tests of
// what a full disk does: a tmpfs of that size mounted on it when the test may
// mount one (root), otherwise a file-size limit on this process, which fails
// writes past it with "File too large" much as a full disk fails them.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>

#include "support/temp_dir.hpp"

namespace testing_support {

class SmallDisk {
 public:
  explicit SmallDisk(std::uint64_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::filesystem::path& path() const { return mount_point_; }
  // True when a real tmpfs is mounted: child processes see the full disk too.
  bool mounted() const { return mounted_; }

 private:
  TempDir tmp_;
  std::filesystem::path mount_point_;
  bool mounted_ = false;
  rlimit saved_{};
};

}  // namespace testing_support

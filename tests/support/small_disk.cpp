/*
 * The constructor tries a tmpfs first and falls back to lowering the process's soft file-size
 * limit; mounted_ records which one took effect, so the destructor undoes only that one.
 */
#include "support/small_disk.hpp"

#include <sys/mount.h>

#include <csignal>
#include <string>

namespace testing_support {

SmallDisk::SmallDisk(std::uint64_t bytes) : mount_point_(tmp_.path() / "disk") {
  std::filesystem::create_directories(mount_point_);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  mounted_ = ::mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  if (mounted_) return;
  // Past the limit a write fails with EFBIG instead of raising SIGXFSZ.
  std::signal(SIGXFSZ, SIG_IGN);
  getrlimit(RLIMIT_FSIZE, &saved_);
  rlimit small = saved_;
  // Only the soft limit drops; the hard limit stays, so the destructor can raise it again without
  // privileges.
  small.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &small);
}

// This body runs before tmp_ is destroyed, so the mount is detached before the folder under it
// goes.
SmallDisk::~SmallDisk() {
  if (mounted_) {
    ::umount2(mount_point_.c_str(), MNT_DETACH);
  } else {
    setrlimit(RLIMIT_FSIZE, &saved_);
  }
}

}  // namespace testing_support

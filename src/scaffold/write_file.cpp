/*
 * Writes a buffer to a path in full and hands back the first OS error. The mode only decides
 * whether an existing file makes the open fail or is truncated.
 */
#include "scaffold/write_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace scaffold {

std::error_code write_bytes(const std::filesystem::path& path, std::string_view content, WriteMode mode) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == WriteMode::CreateNew ? O_EXCL : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return {errno, std::generic_category()};
  size_t done = 0;
  while (done < content.size()) {
    // May take only part: after 3 of 10 bytes the next turn offers 7.
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before close can change errno.
      const std::error_code ec(errno, std::generic_category());
      ::close(fd);
      return ec;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return {errno, std::generic_category()};
  return {};
}

}  // namespace scaffold

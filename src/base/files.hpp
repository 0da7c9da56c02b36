// File operations below the project layout, for every module that writes or
// reads files whole: an owned file descriptor, reads and writes that go on
// until done, and the write-then-rename that never leaves a half-written file
// in place. OS failures come back as the error code; callers word them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/error.hpp"

namespace files {

// The error code for the current errno.
std::error_code last_error();
// The message for a failed step on a file: "<what> <path>: <OS text>".
Error path_error(std::string_view what, const std::filesystem::path& path, const std::error_code& ec);

// An open file descriptor, closed exactly once when its owner goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept;
  Fd& operator=(Fd&& o) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  // open(2) with close-on-exec added (binary mode on Windows); an empty Fd with the OS error in ec on failure.
  static Fd open(const std::filesystem::path& path, int flags, int mode, std::error_code& ec);

  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Closes now and answers a failed close: it can carry a delayed write error.
  std::error_code close();

 private:
  int fd_ = -1;
};

// One read(2), retried when interrupted: the count, 0 at end of file; on
// failure 0 with ec set.
size_t read_some(int fd, char* data, size_t size, std::error_code& ec);
// Reads up to `size` bytes at `offset`, fewer only at end of file; on failure
// what arrived so far with ec set.
size_t pread_full(int fd, char* data, size_t size, std::int64_t offset, std::error_code& ec);
// Writes every byte, however many write(2) calls that takes; false with ec set on failure.
bool write_all(int fd, std::string_view bytes, std::error_code& ec);

enum class WriteMode {
  CreateNew,  // fail when anything is already at the path: never overwrite
  Replace,    // create, or truncate and overwrite in place
  // As Replace, but a link at the path fails the open (where the system can
  // tell) instead of being followed to whatever it points at.
  ReplaceNoFollow,
};

// Opens `path` as `mode` says, writes every byte and closes it; the OS error
// of the failed step. In place, no sync: for files whose half-written state
// nobody else reads.
std::error_code write_whole(const std::filesystem::path& path, std::string_view bytes, WriteMode mode);

// Writes `bytes` to the sibling "<path>.tmp", created exclusively and synced to
// disk, then renames it over `path`. A file or link left at the temporary name
// by an interrupted write is removed first, never followed; a failure at any
// step leaves `path` as it was. The directory must exist.
Status replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace files

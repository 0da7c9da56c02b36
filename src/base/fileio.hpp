// File descriptors over paths on every system the engine builds for. POSIX
// systems get their own calls; Windows gets the C runtime's, opened in binary
// mode with wide-character paths, and a positioned read made of a seek and a read.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fileio {

// Opens without handing the descriptor to child processes.
inline int open(const std::filesystem::path& path, int flags, int mode = 0) {
#if defined(_WIN32)
  return ::_wopen(path.c_str(), flags | O_BINARY | O_NOINHERIT, mode);
#else
  return ::open(path.c_str(), flags | O_CLOEXEC, mode);
#endif
}

inline long long read(int fd, void* data, std::size_t size) {
#if defined(_WIN32)
  return ::_read(fd, data, static_cast<unsigned>(size > (1u << 30) ? (1u << 30) : size));
#else
  return ::read(fd, data, size);
#endif
}

inline long long write(int fd, const void* data, std::size_t size) {
#if defined(_WIN32)
  return ::_write(fd, data, static_cast<unsigned>(size > (1u << 30) ? (1u << 30) : size));
#else
  return ::write(fd, data, size);
#endif
}

// Reads at an offset. On Windows the file position moves; callers of this
// layer never rely on it after a positioned read.
inline long long pread(int fd, void* data, std::size_t size, std::int64_t offset) {
#if defined(_WIN32)
  if (::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  return read(fd, data, size);
#else
  return ::pread(fd, data, size, static_cast<off_t>(offset));
#endif
}

inline int close(int fd) {
#if defined(_WIN32)
  return ::_close(fd);
#else
  return ::close(fd);
#endif
}

inline int unlink(const std::filesystem::path& path) {
#if defined(_WIN32)
  return ::_wunlink(path.c_str());
#else
  return ::unlink(path.c_str());
#endif
}

// The size of an open file, or -1; `regular` tells whether it is a regular file.
inline std::int64_t size(int fd, bool* regular = nullptr) {
#if defined(_WIN32)
  struct _stat64 st {};
  if (::_fstat64(fd, &st) != 0) return -1;
  if (regular) *regular = (st.st_mode & _S_IFMT) == _S_IFREG;
#else
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  if (regular) *regular = S_ISREG(st.st_mode);
#endif
  return static_cast<std::int64_t>(st.st_size);
}

// Flushes the file's data to the disk.
inline int sync(int fd) {
#if defined(_WIN32)
  return ::_commit(fd);
#else
  return ::fsync(fd);
#endif
}

// Sets the permission bits; Windows has no such bits, so there it does nothing.
inline int chmod(int fd, int mode) {
#if defined(_WIN32)
  (void)fd;
  (void)mode;
  return 0;
#else
  return ::fchmod(fd, static_cast<mode_t>(mode));
#endif
}

}  // namespace fileio

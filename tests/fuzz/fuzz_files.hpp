// Files for fuzz targets that read through the file system: the input as an
// in-memory file, and a scratch folder per process.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_files {

// A memfd holding the bytes; read it as "/proc/self/fd/<fd>".
inline int memory_file(const void* data, size_t size) {
  const int fd = memfd_create("fuzz", 0);
  if (fd < 0) std::abort();
  const char* bytes = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  return fd;
}

// A fresh folder "<prefix>XXXXXX" in the system's temporary area, made once.
inline std::filesystem::path make_scratch(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) std::abort();
  return std::filesystem::path(pattern);
}

}  // namespace fuzz_files

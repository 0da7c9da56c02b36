#include "base/disk.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "base/utf8.hpp"

namespace fs = std::filesystem;

namespace disk {

std::optional<std::string> read_whole(const fs::path& path, std::error_code& ec) {
  ec.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ec.assign(errno, std::generic_category());
    return std::nullopt;
  }
  std::string bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  std::array<char, 65536> buf;
  while (true) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ec.assign(errno, std::generic_category());
      ::close(fd);
      return std::nullopt;
    }
    bytes.append(buf.data(), static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

NameParts split_name(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::vector<DirItem> list_dir(const fs::path& dir, std::error_code& ec) {
  std::vector<DirItem> items;
  fs::directory_iterator it(dir, ec);
  if (ec) return items;
  std::error_code step;
  for (; it != fs::directory_iterator(); it.increment(step)) {
    if (step) break;
    const std::string name = it->path().filename().string();
    if (!utf8::valid(name)) continue;
    items.push_back({split_name(name), it->path()});
  }
  return items;
}

}  // namespace disk

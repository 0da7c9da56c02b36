#include "base/disk.hpp"


#include <array>
#include <cerrno>

#include "base/utf8.hpp"
#include "platform/fileio.hpp"

namespace fs = std::filesystem;

namespace disk {

std::optional<std::string> read_whole(const fs::path& path, std::error_code& ec) {
  ec.clear();
  const int fd = fileio::open(path, O_RDONLY);
  if (fd < 0) {
    ec.assign(errno, std::generic_category());
    return std::nullopt;
  }
  std::string bytes;
  bool regular = false;
  if (const auto n = fileio::size(fd, &regular); regular && n > 0) bytes.reserve(static_cast<size_t>(n));
  std::array<char, 65536> buf;
  while (true) {
    const long long n = fileio::read(fd, buf.data(), buf.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ec.assign(errno, std::generic_category());
      fileio::close(fd);
      return std::nullopt;
    }
    bytes.append(buf.data(), static_cast<size_t>(n));
  }
  fileio::close(fd);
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

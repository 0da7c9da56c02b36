/*
 * Reads whole files, lists directories and splits file names, handing OS errors back through ec.
 */
#include "base/disk.hpp"

#include <array>

#include "base/files.hpp"
#include "base/utf8.hpp"
#include "base/fileio.hpp"

namespace fs = std::filesystem;

namespace disk {

std::optional<std::string> read_whole(const fs::path& path, std::error_code& ec) {
  files::Fd fd = files::Fd::open(path, O_RDONLY, 0, ec);
  if (!fd) return std::nullopt;
  std::string bytes;
  bool regular = false;
  // The size only saves reallocations; the loop below reads to the real end, even if the file
  // grows.
  if (const auto n = fileio::size(fd.get(), &regular); regular && n > 0) bytes.reserve(static_cast<size_t>(n));
  std::array<char, 65536> buf;
  while (const size_t n = files::read_some(fd.get(), buf.data(), buf.size(), ec)) bytes.append(buf.data(), n);
  if (ec) return std::nullopt;
  return bytes;
}

NameParts split_name(const std::string& name) {
  const size_t dot = name.rfind('.');
  // "a.tar.gz" gives "a.tar" and "gz", ".cfg" has no extension, and "a." has an empty one.
  if (dot == std::string::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::vector<DirItem> list_dir(const fs::path& dir, std::error_code& ec) {
  std::vector<DirItem> items;
  fs::directory_iterator it(dir, ec);
  if (ec) return items;
  // Kept apart from ec, so a failure part-way still returns the entries found so far as a success.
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

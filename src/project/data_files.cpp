// Checks a script's data file path before anything touches the disk: a path
// that leaves data/ is refused by its text, whatever the disk holds.
#include "project/data_files.hpp"

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace data_files {

bool is_data_path(std::string_view path) {
  if (!path.starts_with(kDir) || path.size() <= kDir.size() + 1 || path[kDir.size()] != '/') return false;
  return vfs::safe_rel_path(path);
}

bool is_hidden(std::string_view path) { return path.starts_with('.') || path.find("/.") != std::string_view::npos; }

Result<std::string> read(const vfs::VirtualFs& fs, std::string_view path) {
  const std::string shown = utf8::lossy(path);
  if (!is_data_path(path))
    return Error::message(fmt::format("\"{}\" is not a file under data/ (write it as \"data/NAME\")", shown));
  // Bundles leave such names out; refusing them in a folder too keeps a game
  // from working in development and failing once exported.
  if (is_hidden(path))
    return Error::message(fmt::format("\"{}\" is not shipped with the game (names starting with \".\" are left out)",
                                      shown));
  auto bytes = fs.read_file(path);
  if (!bytes) return Error::message(fmt::format("no file \"{}\" in the project", shown));
  return std::move(*bytes);
}

}  // namespace data_files

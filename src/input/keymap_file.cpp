#include "input/keymap_file.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "base/disk.hpp"
#include "base/msg.hpp"
#include "input/keymap_json.hpp"
#include "base/files.hpp"
#include "project/save.hpp"

namespace fs = std::filesystem;

namespace keymap {

Keymap load(const game_id::GameId& id) {
  auto dir = save::save_dir(id);
  if (!dir) {
    msg::warn("keymap: read error: {}; using defaults", dir.error().display());
    return {};
  }
  const fs::path path = *dir / kKeymapFile;
  std::error_code ec;
  std::optional<std::string> text = disk::read_whole(path, ec);
  if (!text) {
    if (ec != std::errc::no_such_file_or_directory)
      msg::warn("keymap: read error: reading {}: {}; using defaults", path.string(), ec.message());
    return {};
  }
  auto parsed = parse(*text);
  if (!parsed) {
    msg::warn("keymap: parse error: {}; using defaults", parsed.error().display());
    return {};
  }
  return *parsed;
}

Status write(const game_id::GameId& id, const Keymap& keymap) {
  auto text = serialize(keymap);
  if (!text) return text.error();
  auto dir = save::save_dir(id);
  if (!dir) return dir.error();
  std::error_code ec;
  fs::create_directories(*dir, ec);
  if (ec) return Error::message(fmt::format("creating directory {}: {}", dir->string(), ec.message()));
  return files::replace_file(*dir / kKeymapFile, *text);
}

}  // namespace keymap

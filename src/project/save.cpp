#include "project/save.hpp"

#include <fmt/format.h>

#include <iterator>
#include <system_error>

#include "base/disk.hpp"
#include "base/files.hpp"
#include "platform/user_dirs.hpp"
#if defined(__EMSCRIPTEN__)
#include "platform/web_storage.hpp"
#endif

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace save {

namespace {

// The directory name the platform uses for an id.
std::string dir_name(const game_id::GameId& id) {
  std::string name = id.str();
#if defined(__APPLE__)
  for (char& c : name)
    if (c == ' ') c = '-';
#endif
  return name;
}

// A single relative component, so joining it cannot leave the data root (a
// drive-relative name such as "C:x" would, on Windows).
bool is_plain_component(const std::string& name) {
  fs::path p(name);
  if (p.has_root_name() || p.has_root_directory()) return false;
  if (std::distance(p.begin(), p.end()) != 1) return false;
  return p != "." && p != "..";
}

}  // namespace

Result<fs::path> save_dir(const game_id::GameId& id) {
  // A GameId is valid by construction; checked again because this is the one
  // place where an id turns into a path.
  if (auto valid = game_id::validate_game_id(id.str()); !valid) return valid.error();
  std::string name = dir_name(id);
  if (!is_plain_component(name))
    return Error::message(fmt::format("game_id '{}' cannot name a directory here", id.str()));
  auto root = user_dirs::data_root();
  if (!root) return Error::message("could not resolve data dir for this OS");
  return *root / name;
}

Result<std::optional<std::string>> read_game_file(const game_id::GameId& id, std::string_view name) {
  auto dir = save_dir(id);
  if (!dir) return dir.error();
  const fs::path path = *dir / name;
  std::error_code ec;
  std::optional<std::string> text = disk::read_whole(path, ec);
  if (text) return text;
  if (ec == std::errc::no_such_file_or_directory) return std::optional<std::string>{};
  return files::path_error("reading", path, ec);
}

Status write_game_file(const game_id::GameId& id, std::string_view name, std::string_view bytes) {
  auto dir = save_dir(id);
  if (!dir) return dir.error();
  std::error_code ec;
  fs::create_directories(*dir, ec);
  if (ec) return files::path_error("creating directory", *dir, ec);
  const fs::path path = *dir / name;
  if (Status s = files::replace_file(path, bytes); !s) return s;
#if defined(__EMSCRIPTEN__)
  // The browser forgets the data folder on reload; local storage keeps it.
  return web_storage::keep(path, bytes);
#else
  return {};
#endif
}

Result<std::optional<std::string>> read_save(const game_id::GameId& id) { return read_game_file(id, kSaveFile); }

Status write_save(const game_id::GameId& id, std::string_view bytes) { return write_game_file(id, kSaveFile, bytes); }

Status clear_save(const game_id::GameId& id) {
  auto dir = save_dir(id);
  if (!dir) return dir.error();
  fs::path path = *dir / kSaveFile;
  std::error_code ec;
  fs::remove(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return files::path_error("deleting", path, ec);
#if defined(__EMSCRIPTEN__)
  web_storage::forget(path);
#endif
  return {};
}

}  // namespace save

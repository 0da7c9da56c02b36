#include "project/save.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <iterator>
#include <system_error>

#include "base/disk.hpp"
#include "base/files.hpp"

#if !defined(_WIN32)
#include <pwd.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace save {

namespace {

const char* non_empty(const char* s) { return (s && *s) ? s : nullptr; }

#if !defined(_WIN32)
// HOME first, as the platforms' own lookups do; the password database when unset.
std::optional<std::string> home_dir() {
  if (const char* home = non_empty(std::getenv("HOME"))) return std::string(home);
  if (const passwd* pw = getpwuid(getuid()); pw && non_empty(pw->pw_dir)) return std::string(pw->pw_dir);
  return std::nullopt;
}
#endif

// The per-user data root and the directory name the platform uses for an id.
std::optional<fs::path> data_root() {
#if defined(_WIN32)
  const wchar_t* appdata = _wgetenv(L"APPDATA");
  if (!appdata || !*appdata) return std::nullopt;
  return fs::path(appdata);
#elif defined(__APPLE__)
  auto home = home_dir();
  if (!home) return std::nullopt;
  return fs::path(*home) / "Library" / "Application Support";
#else
  auto home = home_dir();
  return linux_data_root(std::getenv("XDG_DATA_HOME"), home ? home->c_str() : nullptr);
#endif
}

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

std::optional<fs::path> linux_data_root(const char* xdg_data_home, const char* home) {
  // Relative values are invalid by the XDG rules and are ignored.
  if (const char* xdg = non_empty(xdg_data_home); xdg && fs::path(xdg).is_absolute()) return fs::path(xdg);
  if (const char* h = non_empty(home)) return fs::path(h) / ".local" / "share";
  return std::nullopt;
}

Result<fs::path> save_dir(const game_id::GameId& id) {
  // A GameId is valid by construction; checked again because this is the one
  // place where an id turns into a path.
  if (auto valid = game_id::validate_game_id(id.str()); !valid) return valid.error();
  std::string name = dir_name(id);
  if (!is_plain_component(name))
    return Error::message(fmt::format("game_id '{}' cannot name a directory here", id.str()));
  auto root = data_root();
  if (!root) return Error::message("could not resolve data dir for this OS");
  return *root / name;
}

Result<std::optional<std::string>> read_save(const game_id::GameId& id) {
  auto dir = save_dir(id);
  if (!dir) return dir.error();
  fs::path path = *dir / kSaveFile;
  std::error_code ec;
  std::optional<std::string> text = disk::read_whole(path, ec);
  if (text) return text;
  if (ec == std::errc::no_such_file_or_directory) return std::optional<std::string>{};
  return files::path_error("reading", path, ec);
}

Status write_save(const game_id::GameId& id, std::string_view bytes) {
  auto dir = save_dir(id);
  if (!dir) return dir.error();
  std::error_code ec;
  fs::create_directories(*dir, ec);
  if (ec) return files::path_error("creating directory", *dir, ec);
  return files::replace_file(*dir / kSaveFile, bytes);
}

Status clear_save(const game_id::GameId& id) {
  auto dir = save_dir(id);
  if (!dir) return dir.error();
  fs::path path = *dir / kSaveFile;
  std::error_code ec;
  fs::remove(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return files::path_error("deleting", path, ec);
  return {};
}

}  // namespace save

#include "project/save.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <memory>
#include <system_error>

#include "base/disk.hpp"
#include "platform/user_dirs.hpp"
#if defined(__EMSCRIPTEN__)
#include "platform/web_storage.hpp"
#endif

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace save {

namespace {

Error io_error(std::string_view what, const fs::path& path, const std::error_code& ec) {
  return Error::message(fmt::format("{} {}: {}", what, path.string(), ec.message()));
}

Error io_error(std::string_view what, const fs::path& path, int err) {
  return io_error(what, path, std::error_code(err, std::generic_category()));
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Creates the file for writing; fails when anything already stands at the path.
std::FILE* create_exclusive(const fs::path& path) {
#if defined(_WIN32)
  return _wfopen(path.c_str(), L"wbx");
#else
  return std::fopen(path.c_str(), "wbx");
#endif
}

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

Result<std::optional<std::string>> read_save(const game_id::GameId& id) {
  auto dir = save_dir(id);
  if (!dir) return dir.error();
  fs::path path = *dir / kSaveFile;
  std::error_code ec;
  std::optional<std::string> text = disk::read_whole(path, ec);
  if (text) return text;
  if (ec == std::errc::no_such_file_or_directory) return std::optional<std::string>{};
  return io_error("reading", path, ec);
}

Status replace_file(const fs::path& dir, std::string_view name, std::string_view tmp_name,
                    std::string_view bytes) {
  fs::path tmp = dir / tmp_name;
  fs::path target = dir / name;
  std::error_code ec;
  // A leftover from an interrupted write goes first; removing a link removes the
  // link itself, so the exclusive create below always makes a fresh file here.
  if (auto st = fs::symlink_status(tmp, ec); fs::exists(st) && !fs::is_directory(st)) {
    if (!fs::remove(tmp, ec) && ec) return io_error("removing", tmp, ec);
  }
  File f(create_exclusive(tmp));
  if (!f) return io_error("writing", tmp, errno);

  auto fail = [&](int err) {
    f.reset();
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return io_error("writing", tmp, err ? err : EIO);
  };
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return fail(errno);
  if (std::fflush(f.get()) != 0) return fail(errno);
  // On disk before the rename, so a crash cannot leave an empty file in place.
#if defined(_WIN32)
  if (_commit(_fileno(f.get())) != 0) return fail(errno);
#else
  if (fsync(fileno(f.get())) != 0) return fail(errno);
#endif
  if (std::fclose(f.release()) != 0) return fail(errno);

  fs::rename(tmp, target, ec);
  if (ec) return Error::message(fmt::format("renaming {} to {}: {}", tmp.string(), target.string(), ec.message()));
#if defined(__EMSCRIPTEN__)
  // The browser forgets the data folder on reload; local storage keeps it.
  return web_storage::keep(target, bytes);
#else
  return {};
#endif
}

Status write_save(const game_id::GameId& id, std::string_view bytes) {
  auto dir = save_dir(id);
  if (!dir) return dir.error();
  std::error_code ec;
  fs::create_directories(*dir, ec);
  if (ec) return io_error("creating directory", *dir, ec);
  return replace_file(*dir, kSaveFile, kSaveTmpFile, bytes);
}

Status clear_save(const game_id::GameId& id) {
  auto dir = save_dir(id);
  if (!dir) return dir.error();
  fs::path path = *dir / kSaveFile;
  std::error_code ec;
  fs::remove(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return io_error("deleting", path, ec);
#if defined(__EMSCRIPTEN__)
  web_storage::forget(path);
#endif
  return {};
}

}  // namespace save

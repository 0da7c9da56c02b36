// The newest Lua modification time of a project directory, asked once per
// frame by live reload. It visits the same files as for_each_lua_file but
// builds no path or string per entry: it reads each directory through a
// descriptor, takes the entry's kind from the listing where the file system
// gives it, and asks one stat only for .lua files (or entries of unknown kind).
#include <chrono>
#include <string_view>

#include "base/utf8.hpp"
#include "project/vfs.hpp"

#if defined(_WIN32)
#include <string>
#include <utility>
#include <vector>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <vector>
#endif

namespace vfs {

namespace fs = std::filesystem;

#if defined(_WIN32)

// No descriptor-relative calls here: the plain walk, one path per file.
MTime newest_lua_mtime(const fs::path& root) {
  std::vector<std::pair<std::string, fs::path>> files;
  for_each_lua_file(root, files);
  MTime newest;
  for (const auto& [rel, full] : files) {
    if (rel == "meta/pomki.lua") continue;
    std::error_code ec;
    const auto t = fs::last_write_time(full, ec);
    if (!ec && (!newest || t > *newest)) newest = t;
  }
  return newest;
}

#else

namespace {

// "x.lua" but not ".lua": names starting with a dot never get this far.
bool is_lua_name(std::string_view name) { return name.size() > 4 && name.ends_with(".lua"); }

const timespec& modified(const struct stat& st) {
#if defined(__APPLE__)
  return st.st_mtimespec;
#else
  return st.st_mtim;
#endif
}

bool later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The same clock and value std::filesystem::last_write_time reports.
fs::file_time_type to_file_time(const timespec& t) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<system_clock::duration>(seconds(t.tv_sec) + nanoseconds(t.tv_nsec));
  return file_clock::from_sys(system_clock::time_point(since_epoch));
}

DIR* open_dir_at(int parent, const char* name) {
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  if (!dir) close(fd);
  return dir;
}

struct Level {
  DIR* dir;
  bool root_meta;  // the directory meta/ right below the root, home of the editor stub
};

}  // namespace

MTime newest_lua_mtime(const fs::path& root) {
  DIR* top = open_dir_at(AT_FDCWD, root.empty() ? "." : root.c_str());
  if (!top) return std::nullopt;
  // One entry per open directory on the way down: the depth, not the file count.
  std::vector<Level> open;
  open.reserve(16);
  open.push_back({top, false});
  bool found = false;
  timespec newest{};
  while (!open.empty()) {
    const Level level = open.back();
    const dirent* entry = readdir(level.dir);
    if (!entry) {
      closedir(level.dir);
      open.pop_back();
      continue;
    }
    const std::string_view name(entry->d_name);
    if (name.starts_with('.') || !utf8::valid(name)) continue;
    const int at = dirfd(level.dir);
    struct stat st;
    unsigned char kind = entry->d_type;
    bool have_time = false;
    if (kind == DT_UNKNOWN) {
      // The kind without following a link, as the listing would have said it.
      if (fstatat(at, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      kind = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      have_time = kind != DT_LNK;
    }
    if (kind == DT_DIR) {
      if (DIR* child = open_dir_at(at, entry->d_name))
        open.push_back({child, open.size() == 1 && name == "meta"});
      continue;
    }
    if (!is_lua_name(name) || (level.root_meta && name == "pomki.lua")) continue;
    // A linked .lua file counts with its target's time; a dangling link not at all.
    if (!have_time && fstatat(at, entry->d_name, &st, 0) != 0) continue;
    if (!found || later(modified(st), newest)) newest = modified(st);
    found = true;
  }
  if (!found) return std::nullopt;
  return to_file_time(newest);
}

#endif

}  // namespace vfs

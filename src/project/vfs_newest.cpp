// The newest Lua modification time of a project directory, asked once per
// frame by live reload. It visits the same files as for_each_lua_file but
// builds no path or string per entry: it reads each directory through a
// descriptor (on Linux straight into a reused buffer), takes the entry's kind
// from the listing where the file system gives it, and asks one stat only for
// .lua files (or entries of unknown kind).
#include <chrono>
#include <string_view>

#include "base/utf8.hpp"
#include "platform/dir_watch.hpp"
#include "project/vfs.hpp"

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
#include <string>
#include <utility>
#include <vector>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <ctime>
#include <memory>
#include <vector>
#endif

namespace vfs {

namespace fs = std::filesystem;

namespace {

// "x.lua" but not ".lua": names starting with a dot never get this far.
bool is_lua_name(std::string_view name) { return name.size() > 4 && name.ends_with(".lua"); }

}  // namespace

bool moves_lua_mtime(std::string_view name, bool is_dir) {
  if (name.empty()) return true;
  if (name.starts_with('.') || !utf8::valid(name)) return false;
  return is_dir || is_lua_name(name);
}

#if defined(_WIN32) || defined(__EMSCRIPTEN__)

// No descriptor-relative calls here (and in the browser no clock conversion
// of its C++ library): the plain walk, one path per file, with no directory
// descriptors to watch.
MTime newest_lua_mtime(const fs::path& root, WalkWatch* watch) {
  if (watch) watch->covered = false;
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

void watch_dir(WalkWatch* watch, int fd) {
  if (watch && !watch->watcher.add(fd)) watch->covered = false;
}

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

#if defined(__linux__)

// One directory read straight from the kernel into a buffer of its own: no
// stat and no allocation per directory, as opendir would make.
class Listing {
 public:
  static constexpr std::size_t BUFFER_SIZE = 16384;

  // `buffer` holds BUFFER_SIZE bytes and stays the listing's until close().
  // Only the root may be reached through a link; below it links are not followed.
  bool open(int parent, const char* name, char* buffer, bool follow) {
    fd_ = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    buffer_ = buffer;
    pos_ = len_ = 0;
    return fd_ >= 0;
  }
  // The next entry, or null at the end or on a read error.
  const dirent64* next() {
    if (pos_ >= len_) {
      len_ = getdents64(fd_, buffer_, BUFFER_SIZE);
      pos_ = 0;
      if (len_ <= 0) return nullptr;
    }
    const auto* entry = reinterpret_cast<const dirent64*>(buffer_ + pos_);
    pos_ += entry->d_reclen;
    return entry;
  }
  int fd() const { return fd_; }
  void close() { ::close(fd_); }

 private:
  int fd_ = -1;
  char* buffer_ = nullptr;
  ssize_t pos_ = 0, len_ = 0;
};

// One buffer per depth, kept from call to call: the walk runs every frame.
char* buffer_for_depth(std::size_t depth) {
  static thread_local std::vector<std::unique_ptr<char[]>> buffers;
  while (buffers.size() <= depth) buffers.push_back(std::make_unique<char[]>(Listing::BUFFER_SIZE));
  return buffers[depth].get();
}

#else

class Listing {
 public:
  bool open(int parent, const char* name, char*, bool follow) {
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return false;
    dir_ = fdopendir(fd);
    if (!dir_) ::close(fd);
    return dir_ != nullptr;
  }
  const dirent* next() { return readdir(dir_); }
  int fd() const { return dirfd(dir_); }
  void close() { closedir(dir_); }

 private:
  DIR* dir_ = nullptr;
};

char* buffer_for_depth(std::size_t) { return nullptr; }

#endif

struct Level {
  Listing listing;
  bool root_meta;  // the directory meta/ right below the root, home of the editor stub
};

}  // namespace

MTime newest_lua_mtime(const fs::path& root, WalkWatch* watch) {
  // One level per open directory on the way down: the depth, not the file count.
  std::vector<Level> open;
  open.reserve(16);
  open.push_back({{}, false});
  if (!open.back().listing.open(AT_FDCWD, root.empty() ? "." : root.c_str(), buffer_for_depth(0), true)) {
    // Nothing to watch: whether the root appears is for the next walk to see.
    if (watch) watch->covered = false;
    return std::nullopt;
  }
  watch_dir(watch, open.back().listing.fd());
  bool found = false;
  timespec newest{};
  while (!open.empty()) {
    Level& level = open.back();
    const auto* entry = level.listing.next();
    if (!entry) {
      level.listing.close();
      open.pop_back();
      continue;
    }
    const std::string_view name(entry->d_name);
    if (name.starts_with('.') || !utf8::valid(name)) continue;
    const int at = level.listing.fd();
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
      Level child{{}, open.size() == 1 && name == "meta"};
      // `level` may move with the push: everything it was needed for is done.
      if (child.listing.open(at, entry->d_name, buffer_for_depth(open.size()), false)) {
        watch_dir(watch, child.listing.fd());
        open.push_back(child);
      }
      continue;
    }
    if (!is_lua_name(name) || (level.root_meta && name == "pomki.lua")) continue;
    // A linked .lua file counts with its target's time; a dangling link not at all.
    if (kind == DT_LNK && watch) watch->covered = false;
    if (!have_time && fstatat(at, entry->d_name, &st, 0) != 0) continue;
    if (!found || later(modified(st), newest)) newest = modified(st);
    found = true;
  }
  if (!found) return std::nullopt;
  return to_file_time(newest);
}

#endif

}  // namespace vfs

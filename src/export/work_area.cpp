#include "export/work_area.hpp"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "base/files.hpp"

namespace fs = std::filesystem;

namespace work_area {

namespace {

// Removes every entry but the lock file. Runs only under the exclusive lock,
// so nothing in the area belongs to a live run.
void clear_leftovers(const fs::path& area) {
  std::error_code ec;
  for (fs::directory_iterator it(area, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename() == kLockName) continue;
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

// Opens the area for this process once: the lock descriptor stays open (and
// the shared lock held) until the process ends, when the system drops it.
std::mutex mutex;
std::map<fs::path, files::Fd> held;

std::error_code hold(const fs::path& area) {
  std::lock_guard<std::mutex> guard(mutex);
  if (held.count(area)) return {};
  std::error_code ec;
  fs::create_directories(area.parent_path(), ec);
  if (!ec && fs::create_directory(area, ec)) fs::permissions(area, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec) return ec;
  // The system area sits in a folder everyone writes to: it must be this
  // user's own folder, not a link or a folder someone else prepared.
  struct stat st {};
  if (::lstat(area.c_str(), &st) != 0) return files::last_error();
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return std::make_error_code(std::errc::permission_denied);
  files::Fd lock = files::Fd::open(area / kLockName, O_RDWR | O_CREAT, 0600, ec);
  if (!lock) return ec;
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) clear_leftovers(area);
  // Taken after the exclusive one or while others hold it shared; a run that
  // is clearing the area makes this wait until it is done.
  while (::flock(lock.get(), LOCK_SH) != 0)
    if (errno != EINTR) return files::last_error();
  held.emplace(area, std::move(lock));
  return {};
}

}  // namespace

temp_dir::TempDir create(const fs::path& area, std::string_view prefix, std::error_code& ec) {
  ec = hold(area);
  if (ec) return {};
  temp_dir::TempDir dir = temp_dir::TempDir::create(area, prefix, ec);
  if (dir || ec != std::errc::no_such_file_or_directory) return dir;
  // Someone removed the area while this process held it: take it up afresh.
  {
    std::lock_guard<std::mutex> guard(mutex);
    held.erase(area);
  }
  ec = hold(area);
  if (ec) return {};
  return temp_dir::TempDir::create(area, prefix, ec);
}

fs::path system_area() {
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  return (ec ? fs::path("/tmp") : tmp) / ("pomki-work-" + std::to_string(::getuid()));
}

}  // namespace work_area

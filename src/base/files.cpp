/*
 * Owns file descriptors and builds complete reads, writes and file replacement on the single calls
 * of fileio. Those calls may be interrupted or move fewer bytes than asked, so the loops here
 * repeat them until the work is done, the file ends or a real error lands in ec.
 */
#include "base/files.hpp"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "base/fileio.hpp"

namespace fs = std::filesystem;

namespace files {

// Call it straight after the failing call, before anything else can change errno.
std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

Error path_error(std::string_view what, const fs::path& path, const std::error_code& ec) {
  return Error::message(std::string(what) + " " + path.string() + ": " + ec.message());
}

Fd::Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

Fd& Fd::operator=(Fd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) fileio::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) fileio::close(fd_);
}

Fd Fd::open(const fs::path& path, int flags, int mode, std::error_code& ec) {
  ec.clear();
  Fd fd(fileio::open(path, flags, mode));
  if (!fd) ec = last_error();
  return fd;
}

std::error_code Fd::close() {
  // The descriptor is given up even if closing fails, so the destructor cannot close the same
  // number again.
  const int fd = std::exchange(fd_, -1);
  if (fd >= 0 && fileio::close(fd) != 0) return last_error();
  return {};
}

size_t read_some(int fd, char* data, size_t size, std::error_code& ec) {
  ec.clear();
  while (true) {
    const long long n = fileio::read(fd, data, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR) continue;
    ec = last_error();
    return 0;
  }
}

// A short read goes on where it stopped: 4 of 10 bytes at offset 100 leave 6 to read at 104. A
// result below size with ec clear means the file ended.
size_t pread_full(int fd, char* data, size_t size, std::int64_t offset, std::error_code& ec) {
  ec.clear();
  size_t done = 0;
  while (done < size) {
    const long long n = fileio::pread(fd, data + done, size - done, offset + static_cast<std::int64_t>(done));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = last_error();
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

bool write_all(int fd, std::string_view bytes, std::error_code& ec) {
  ec.clear();
  while (!bytes.empty()) {
    // Bounded so one call never asks for more than every platform accepts.
    const long long n = fileio::write(fd, bytes.data(), std::min<size_t>(bytes.size(), size_t{1} << 30));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing would repeat forever.
      ec = n < 0 ? last_error() : std::make_error_code(std::errc::io_error);
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// CreateNew fails if the path exists; the other modes empty an existing file first, so a failed
// write can leave it cut short.
std::error_code write_whole(const fs::path& path, std::string_view bytes, WriteMode mode) {
  int flags = O_WRONLY | O_CREAT | (mode == WriteMode::CreateNew ? O_EXCL : O_TRUNC);
#if defined(O_NOFOLLOW)
  if (mode == WriteMode::ReplaceNoFollow) flags |= O_NOFOLLOW;
#endif
  std::error_code ec;
  Fd f = Fd::open(path, flags, 0666, ec);
  if (!f) return ec;
  if (!write_all(f.get(), bytes, ec)) return ec;
  // Closed by hand because the destructor would drop an error reported only at close.
  return f.close();
}

// Writes a ".tmp" neighbour, syncs and closes it, then renames it over the target, so until the
// rename the old content stays untouched. Being in the same directory lets the rename replace the
// name without copying data.
Status replace_file(const fs::path& path, std::string_view bytes) {
  fs::path tmp = path;
  tmp += ".tmp";
  std::error_code ec;
  // Removing a link removes the link itself, so the exclusive create below
  // always makes a fresh file here.
  if (auto st = fs::symlink_status(tmp, ec); fs::exists(st) && !fs::is_directory(st)) {
    // remove() returns false without an error when the file is already gone, which is fine here.
    if (!fs::remove(tmp, ec) && ec) return path_error("removing", tmp, ec);
  }
  Fd f = Fd::open(tmp, O_WRONLY | O_CREAT | O_EXCL, 0666, ec);
  if (!f) return path_error("writing", tmp, ec);

  auto fail = [&](std::error_code err) {
    // Closes the descriptor before the removal, since Windows may refuse to delete a file that is
    // still open.
    f = Fd();
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return path_error("writing", tmp, err);
  };
  if (!write_all(f.get(), bytes, ec)) return fail(ec);
  // On disk before the rename, so a crash cannot leave an empty file in place.
  if (fileio::sync(f.get()) != 0) return fail(last_error());
  if (std::error_code closed = f.close()) return fail(closed);

  fs::rename(tmp, path, ec);
  if (ec) return Error::message("renaming " + tmp.string() + " to " + path.string() + ": " + ec.message());
  return {};
}

}  // namespace files

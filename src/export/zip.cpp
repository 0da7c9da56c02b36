/*
 * Walks a folder tree and streams its regular files one by one into a deflated ZIP through
 * libarchive. zip_dir opens the archive, switches the process to UTC, runs the recursive walk and
 * closes the archive; the walk passes each regular file to add_file, which writes a header and
 * then the contents. The first failure stops the whole run and travels up as a Status naming the
 * step that failed.
 */
#include "export/zip.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string_view>
#include <system_error>

#include "base/files.hpp"
#include "base/utf8.hpp"

namespace fs = std::filesystem;

namespace zip {

namespace {

using Writer = std::unique_ptr<struct archive, decltype(&archive_write_free)>;
using Entry = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

// 1980-01-01T00:00:00Z and 2108-01-01T00:00:00Z: the range of the DOS date
// every ZIP entry carries.
constexpr std::time_t kFirstZipTime = 315532800;
constexpr std::time_t kEndZipTime = 4354819200;

constexpr size_t kCopyChunk = 65536;

std::string error_of(struct archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown archive error";
}

// Words for a system errno value, as opposed to the text libarchive keeps in the archive itself.
std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// libarchive fills an entry's DOS date and time with localtime(); ZIP times
// are written in UTC, so the process runs in UTC while an archive is written
// (export runs on the main thread only) and gets its own zone back after.
class UtcZone {
 public:
  UtcZone() {
    // Copied into a string because the setenv below may invalidate the pointer getenv returned; an
    // unset TZ stays nullopt, so the destructor unsets it again.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
  }
  ~UtcZone() {
    if (saved_) ::setenv("TZ", saved_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  UtcZone(const UtcZone&) = delete;
  UtcZone& operator=(const UtcZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

// The file's permission bits and modification time, as lstat finds them.
struct FileMeta {
  int mode = 0644;
  std::optional<std::time_t> mtime;
  std::int64_t size = 0;
};

// When stat fails the defaults stand: mode 0644, size 0 and no time, which entry_time turns into
// the current time. The mask keeps permission bits only, so 0100755 becomes 0755.
FileMeta meta_of(const fs::path& file) {
  FileMeta meta;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    meta.mode = static_cast<int>(st.st_mode & 0777);
    meta.mtime = st.st_mtime;
    meta.size = st.st_size;
  }
  return meta;
}

Status add_file(struct archive* out, const fs::path& root, const fs::path& file) {
  auto name = entry_name(root, file);
  if (!name) return Error::message(fmt::format("strip_prefix: {} is not below {}", file.string(), root.string()));
  const FileMeta meta = meta_of(file);

  std::error_code ec;
  // Opened before the header is written, so a file that cannot be read adds no entry.
  const files::Fd in = files::Fd::open(file, O_RDONLY, 0, ec);
  if (!in) return Error::message(fmt::format("open {}: {}", file.string(), ec.message()));

  Entry entry(archive_entry_new(), &archive_entry_free);
  archive_entry_set_pathname_utf8(entry.get(), name->c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), static_cast<mode_t>(meta.mode));
  // The header goes out ahead of the data, so the size is taken from meta_of, not counted while
  // copying.
  archive_entry_set_size(entry.get(), meta.size);
  archive_entry_set_mtime(entry.get(), entry_time(meta.mtime, std::time(nullptr)), 0);
  // ARCHIVE_WARN still lets the entry through; only the lower codes, failed and fatal, stop the
  // export.
  if (archive_write_header(out, entry.get()) < ARCHIVE_WARN)
    return Error::message(fmt::format("zip start_file {}: {}", *name, error_of(out)));

  std::string chunk(kCopyChunk, '\0');
  while (const size_t n = files::read_some(in.get(), chunk.data(), chunk.size(), ec))
    if (archive_write_data(out, chunk.data(), n) < 0)
      return Error::message(fmt::format("zip copy {}: {}", *name, error_of(out)));
  // A count of zero ends the loop both at the end of the file and on a read error; ec tells the
  // two apart.
  if (ec) return Error::message(fmt::format("zip copy {}: {}", *name, ec.message()));
  return {};
}

}  // namespace

std::optional<std::string> entry_name(const fs::path& root, const fs::path& file) {
  const fs::path rel = file.lexically_relative(root);
  // Purely lexical, without touching the disk. For root /a/b, /a/b/c/x gives c/x, /a/b itself
  // gives "." and /a/c/x gives ../c/x, the last two refused. The empty test comes first because
  // begin() of an empty path must not be dereferenced.
  if (rel.empty() || rel == "." || rel.is_absolute() || *rel.begin() == "..") return std::nullopt;
  std::string name = utf8::lossy(rel.generic_string());
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

std::time_t entry_time(std::optional<std::time_t> mtime, std::time_t now) {
  // The upper bound is exclusive: 315532800 is kept, while 0 (1970) and 4354819200 both give
  // `now`.
  if (mtime && *mtime >= kFirstZipTime && *mtime < kEndZipTime) return *mtime;
  return now;
}

Status walk_into_zip(struct archive* out, const fs::path& root, const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return Error::message(fmt::format("read_dir {}: {}", dir.string(), ec.message()));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // symlink_status does not follow links, so a link is neither folder nor regular file here and
    // is skipped; a link back to a parent folder cannot make the walk endless.
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return Error::message("read_dir entry: " + ec.message());
    if (fs::is_directory(st)) {
      if (Status s = walk_into_zip(out, root, it->path()); !s) return s;
    } else if (fs::is_regular_file(st)) {
      if (Status s = add_file(out, root, it->path()); !s) return s;
    }
  }
  // A failed increment turns the iterator into the end one, which leaves the loop normally, so its
  // error is picked up here.
  if (ec) return Error::message("read_dir entry: " + ec.message());
  return {};
}

Status zip_dir(const fs::path& root, const fs::path& zip_path) {
  Writer out(archive_write_new(), &archive_write_free);
  if (!out) return Error::message(fmt::format("creating {}: out of memory", zip_path.string()));
  if (archive_write_set_format_zip(out.get()) != ARCHIVE_OK ||
      archive_write_zip_set_compression_deflate(out.get()) != ARCHIVE_OK)
    return Error::message(fmt::format("creating {}: {}", zip_path.string(), error_of(out.get())));
  // Entries are named in UTF-8 and say so in their flags.
  archive_write_set_options(out.get(), "zip:hdrcharset=UTF-8");
  if (archive_write_open_filename(out.get(), zip_path.c_str()) != ARCHIVE_OK) {
    const int err = archive_errno(out.get());
    // A positive archive_errno is a system error and gets the system's words; otherwise
    // libarchive's own text is used.
    return Error::message(
        fmt::format("creating {}: {}", zip_path.string(), err > 0 ? errno_text(err) : error_of(out.get())));
  }
  // Declared after `out` and alive through the close below, so headers and the closing records are
  // all written in UTC.
  const UtcZone utc;
  if (Status s = walk_into_zip(out.get(), root, root); !s) return s;
  // Closed explicitly because the deleter discards the result of archive_write_free, and a failure
  // to write the archive's end would go unnoticed.
  if (archive_write_close(out.get()) != ARCHIVE_OK)
    return Error::message(fmt::format("finalizing {}: {}", zip_path.string(), error_of(out.get())));
  return {};
}

}  // namespace zip

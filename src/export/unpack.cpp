#include "export/unpack.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "base/utf8.hpp"

namespace fs = std::filesystem;

namespace unpack {

namespace {

enum class Format { TarGz, Zip };

std::optional<Format> format_of(const std::string& name) {
  if (name.ends_with(".tar.gz") || name.ends_with(".tgz")) return Format::TarGz;
  if (name.ends_with(".zip")) return Format::Zip;
  return std::nullopt;
}

using Reader = std::unique_ptr<struct archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<struct archive, decltype(&archive_write_free)>;

std::string error_of(struct archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown archive error";
}

// A failed write on disk in the system's words ("No space left on device"),
// which say more than the library's "Write failed".
std::string write_error_of(struct archive* a) {
  if (const int err = archive_errno(a); err > 0) return std::strerror(err);
  return error_of(a);
}

// Entry types a runtime template may hold; a device node or fifo never has a
// place in one. A hard link takes the type of the entry it links to, which
// passed this test when it was written.
bool allowed_type(archive_entry* entry) {
  if (archive_entry_hardlink(entry)) return true;
  const auto type = archive_entry_filetype(entry);
  return type == AE_IFREG || type == AE_IFDIR || type == AE_IFLNK;
}

// Points the entry's path (and a hard link's target) below `root`. A message
// when the entry may not be written.
std::optional<std::string> place_entry(archive_entry* entry, const fs::path& root, bool zip, bool* skip) {
  const char* raw = archive_entry_pathname(entry);
  const std::string name = raw ? raw : "";
  if (!allowed_type(entry)) return fmt::format("entry {} is not a file, directory or link", name);
  auto rel = entry_rel_path(name, zip);
  if (!rel) return fmt::format("entry {} points outside the destination", name);
  if (rel->empty()) {
    // The archive's own top folder: it is the destination.
    *skip = true;
    return std::nullopt;
  }
  archive_entry_copy_pathname(entry, (root / *rel).c_str());
  if (const char* link = archive_entry_hardlink(entry)) {
    auto target = entry_rel_path(link, zip);
    if (!target || target->empty()) return fmt::format("hard link {} points outside the destination", name);
    archive_entry_copy_hardlink(entry, (root / *target).c_str());
  }
  return std::nullopt;
}

std::string too_large(std::uint64_t cap) { return fmt::format("archive unpacks to more than {} bytes", cap); }

// Copies one entry's data, counting it against what the archive may still
// write. The disk writer reports a short or failed write as a mere warning,
// so anything but OK from it is a failure: a file cut short must never pass
// for a complete one.
Status copy_data(struct archive* in, struct archive* out, std::uint64_t cap, std::uint64_t* written) {
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int r = archive_read_data_block(in, &block, &size, &offset);
    if (r == ARCHIVE_EOF) return {};
    if (r < ARCHIVE_WARN) return Error::message(error_of(in));
    if (size > cap - *written) return Error::message(too_large(cap));
    *written += size;
    if (archive_write_data_block(out, block, size, offset) != ARCHIVE_OK)
      return Error::message(write_error_of(out));
  }
}

}  // namespace

std::optional<std::string> entry_rel_path(std::string_view name, bool backslash_separates) {
  std::string text(name);
  if (backslash_separates)
    for (char& c : text)
      if (c == '\\') c = '/';
  if (text.starts_with('/')) return std::nullopt;
  std::string rel;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('/', at);
    if (end == std::string::npos) end = text.size();
    std::string_view part(text.data() + at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    // A drive or stream prefix ("C:") would root the path on Windows.
    if (rel.empty() && part.find(':') != std::string_view::npos) return std::nullopt;
    if (!rel.empty()) rel += '/';
    rel += part;
  }
  return rel;
}

namespace {

Status unpack_into(const fs::path& archive_path, const fs::path& dest, const Limits& limits) {
  std::error_code ec;
  fs::create_directories(dest, ec);
  if (ec) return Error::message(fmt::format("create extraction dir {}: {}", dest.string(), ec.message()));

  const std::string path_text = archive_path.string();
  const std::string name = archive_path.filename().string();
  if (!utf8::valid(name)) return Error::message(fmt::format("invalid archive path: {}", utf8::lossy(path_text)));
  const auto format = format_of(name);
  if (!format)
    return Error::message(
        fmt::format("unsupported archive extension (want .tar.gz, .tgz, or .zip): {}", path_text));

  if (std::FILE* f = std::fopen(path_text.c_str(), "rb")) std::fclose(f);
  else return Error::message(fmt::format("opening {}: {}", path_text, std::strerror(errno)));

  // Every entry is placed below the resolved destination, so no link in the
  // destination's own path is mistaken for one the archive made.
  const fs::path root = fs::canonical(dest, ec);
  if (ec) return Error::message(fmt::format("create extraction dir {}: {}", dest.string(), ec.message()));

  Reader in(archive_read_new(), &archive_read_free);
  Writer out(archive_write_disk_new(), &archive_write_free);
  if (!in || !out) return Error::message(fmt::format("opening {}: out of memory", path_text));
  if (*format == Format::TarGz) {
    archive_read_support_filter_gzip(in.get());
    archive_read_support_format_tar(in.get());
  } else {
    archive_read_support_format_zip_seekable(in.get());
  }
  if (archive_read_open_filename(in.get(), path_text.c_str(), 65536) != ARCHIVE_OK) {
    const char* what = *format == Format::Zip ? "reading zip" : "opening";
    return Error::message(fmt::format("{} {}: {}", what, path_text, error_of(in.get())));
  }

  // Permissions are not restored as stored: the user's umask applies and
  // set-id bits are dropped, the way an unprivileged unpack should be.
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  auto fail = [&](const std::string& why) {
    return Error::message(fmt::format("extracting {}: {}", path_text, why));
  };
  std::uint64_t entries = 0;
  std::uint64_t written = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(in.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return fail(error_of(in.get()));
    if (++entries > limits.max_entries)
      return fail(fmt::format("archive holds more than {} entries", limits.max_entries));
    // A declared size past what is left fails before a byte of it is written;
    // sizes left unsaid are counted as the data arrives.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0 &&
        static_cast<std::uint64_t>(archive_entry_size(entry)) > limits.max_bytes - written)
      return fail(too_large(limits.max_bytes));
    bool skip = false;
    if (auto refused = place_entry(entry, root, *format == Format::Zip, &skip)) return fail(*refused);
    if (skip) continue;
    if (archive_write_header(out.get(), entry) != ARCHIVE_OK) return fail(write_error_of(out.get()));
    if (Status s = copy_data(in.get(), out.get(), limits.max_bytes, &written); !s) return fail(s.error().display());
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) return fail(write_error_of(out.get()));
  }
  if (archive_write_close(out.get()) != ARCHIVE_OK) return fail(write_error_of(out.get()));
  return {};
}

}  // namespace

Status extract(const fs::path& archive_path, const fs::path& dest, const Limits& limits) {
  std::error_code ec;
  const bool existed = fs::exists(fs::symlink_status(dest, ec));
  Status done = unpack_into(archive_path, dest, limits);
  // What a failed unpack made is removed; a folder that was there before is
  // left to its owner.
  if (!done && !existed) fs::remove_all(dest, ec);
  return done;
}

}  // namespace unpack

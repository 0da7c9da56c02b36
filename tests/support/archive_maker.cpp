/*
 * Turns a list of entries into a gzip-compressed tar or a zip through libarchive's write API. The
 * writer is opened on the output path, then each entry gets a header and, for files with content,
 * its bytes. Paths and link targets go to libarchive as given, with no check here. Setup, open,
 * headers, data and close must come in this order.
 */
#include "support/archive_maker.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

namespace testing_support {

void write_archive(const std::filesystem::path& out, const std::vector<ArchiveEntry>& entries, ArchiveFormat format) {
  std::unique_ptr<struct archive, decltype(&archive_write_free)> a(archive_write_new(), &archive_write_free);
  if (format == ArchiveFormat::TarGz) {
    archive_write_add_filter_gzip(a.get());
    archive_write_set_format_pax_restricted(a.get());
  } else {
    archive_write_set_format_zip(a.get());
  }
  if (archive_write_open_filename(a.get(), out.c_str()) != ARCHIVE_OK)
    throw std::runtime_error(archive_error_string(a.get()));
  for (const ArchiveEntry& e : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
    archive_entry_copy_pathname(entry.get(), e.path.c_str());
    archive_entry_set_perm(entry.get(), e.mode);
    // A fixed time keeps the stored dates independent of the clock.
    archive_entry_set_mtime(entry.get(), 1700000000, 0);
    switch (e.kind) {
      case ArchiveEntry::Kind::File:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        // The size belongs in the header, so it is set before any data is written.
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.content.size()));
        break;
      case ArchiveEntry::Kind::Dir: archive_entry_set_filetype(entry.get(), AE_IFDIR); break;
      case ArchiveEntry::Kind::Symlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_copy_symlink(entry.get(), e.content.c_str());
        break;
      case ArchiveEntry::Kind::Hardlink:
        // A hard link is a regular entry that names its target; its content is that target, so no
        // data follows.
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_copy_hardlink(entry.get(), e.content.c_str());
        break;
      case ArchiveEntry::Kind::CharDevice:
        archive_entry_set_filetype(entry.get(), AE_IFCHR);
        archive_entry_set_rdevmajor(entry.get(), 1);
        archive_entry_set_rdevminor(entry.get(), 3);
        break;
      case ArchiveEntry::Kind::Fifo: archive_entry_set_filetype(entry.get(), AE_IFIFO); break;
    }
    // Lower codes are worse in libarchive: a warning passes, anything below it throws.
    if (archive_write_header(a.get(), entry.get()) < ARCHIVE_WARN)
      throw std::runtime_error(archive_error_string(a.get()));
    if (e.kind == ArchiveEntry::Kind::File && !e.content.empty())
      archive_write_data(a.get(), e.content.data(), e.content.size());
  }
  // Closing writes out what is still pending. Done here because the deleter would drop the result.
  if (archive_write_close(a.get()) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a.get()));
}

}  // namespace testing_support

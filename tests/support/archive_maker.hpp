// Archives made on the spot with libarchive's writer, well-formed or hostile
// (absolute names, "..", links out of the tree, device nodes).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct ArchiveEntry {
  enum class Kind { File, Dir, Symlink, Hardlink, CharDevice, Fifo };
  Kind kind = Kind::File;
  std::string path;     // written exactly as given
  std::string content;  // a file's bytes, or a link's target
  int mode = 0644;
};

inline ArchiveEntry file_entry(std::string path, std::string content, int mode = 0644) {
  return {ArchiveEntry::Kind::File, std::move(path), std::move(content), mode};
}
inline ArchiveEntry dir_entry(std::string path) { return {ArchiveEntry::Kind::Dir, std::move(path), "", 0755}; }
inline ArchiveEntry symlink_entry(std::string path, std::string target) {
  return {ArchiveEntry::Kind::Symlink, std::move(path), std::move(target), 0777};
}
inline ArchiveEntry hardlink_entry(std::string path, std::string target) {
  return {ArchiveEntry::Kind::Hardlink, std::move(path), std::move(target), 0644};
}

enum class ArchiveFormat { TarGz, Zip };

// Writes the entries in order to `out`.
void write_archive(const std::filesystem::path& out, const std::vector<ArchiveEntry>& entries, ArchiveFormat format);

}  // namespace testing_support

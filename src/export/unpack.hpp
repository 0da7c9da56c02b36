// Unpacking of release archives (.tar.gz, .tgz, .zip) over libarchive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace unpack {

// What one archive may unpack to; a template is a few executables, so far
// more than that is a broken or hostile archive.
struct Limits {
  std::uint64_t max_bytes = std::uint64_t{1} << 30;  // 1 GiB of file data in all
  std::uint64_t max_entries = 10000;
};

// Unpacks every entry of the archive below `dest`, creating it and
// overwriting files already there. Any failed write (a full disk) fails it,
// as does going past `limits`; a `dest` it created is then removed again. The format follows the end of the file
// name, case-sensitively. Nothing is written outside `dest`: entries that are
// absolute, climb out through "..", write through a link or hard-link to a
// path outside are refused, as are device nodes, fifos and sockets; the first
// refusal fails the extraction.
Status extract(const std::filesystem::path& archive_path, const std::filesystem::path& dest,
               const Limits& limits = {});

// The entry path an archive names, made relative to the destination: "./"
// components dropped, and for ZIP entries "\" read as "/" as Windows tools
// write it. None when the path is absolute or has a ".." component; an empty
// path means the destination itself.
std::optional<std::string> entry_rel_path(std::string_view name, bool backslash_separates);

}  // namespace unpack

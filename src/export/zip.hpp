// ZIP archives of a staging folder, written through libarchive: one deflated
// entry per regular file, with its Unix permission bits and modification time,
// so that unzip restores an executable as executable.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.hpp"

struct archive;

namespace zip {

// Creates or truncates `zip_path` and adds every regular file below `root`,
// named by its path relative to `root` with "/" separators. Entries follow the
// order of the directory listings; folders get no entry of their own.
Status zip_dir(const std::filesystem::path& root, const std::filesystem::path& zip_path);

// One level of zip_dir: the files of `dir` (and, recursively, of its folders)
// into the open archive `out`.
Status walk_into_zip(struct archive* out, const std::filesystem::path& root, const std::filesystem::path& dir);

// The entry name of `file` below `root`: relative, "/"-separated, invalid
// UTF-8 replaced. None when `file` is not below `root`.
std::optional<std::string> entry_name(const std::filesystem::path& root, const std::filesystem::path& file);

// The time an entry records for a file modified at `mtime`: itself when a ZIP
// timestamp can hold it (1980 to 2107), else `now`.
std::time_t entry_time(std::optional<std::time_t> mtime, std::time_t now);

}  // namespace zip

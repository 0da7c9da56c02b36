// The read-only data files a game ships under its data/ folder, read through
// the project's files so a folder and a bundle answer alike.
#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "project/vfs.hpp"

namespace data_files {

inline constexpr std::string_view kDir = "data";

// Whether `path` names a file below data/ ("data/levels.json", "data/a/b.txt"):
// relative, with "/", no "." or ".." part, no empty part.
bool is_data_path(std::string_view path);

// Whether a part of `path` starts with "." ("data/.cache/x"): such files are
// left out of bundles.
bool is_hidden(std::string_view path);

// The bytes of the data file `path`; the error says what is wrong with the path
// (leaving data/, or a hidden name) or that the file is missing, naming it.
Result<std::string> read(const vfs::VirtualFs& fs, std::string_view path);

}  // namespace data_files

// Plain reads from the local file system, shared by the project view, the
// bundle builder, save data and path resolution. Callers turn the OS error
// into whatever their own contract says (none, a message, "no save yet").
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace disk {

// The whole content of a file; none with the OS error in ec when it cannot be read.
std::optional<std::string> read_whole(const std::filesystem::path& path, std::error_code& ec);

// A file name split the way the project layout means it: the extension is the
// text after the last dot, unless that dot is the name's first character.
struct NameParts {
  std::string stem;
  std::optional<std::string> extension;
};
NameParts split_name(const std::string& name);

struct DirItem {
  NameParts parts;
  std::filesystem::path full;
};

// The UTF-8-named entries of one directory in listing order; ec is set when
// the directory cannot be opened. A failure part-way ends the listing.
std::vector<DirItem> list_dir(const std::filesystem::path& dir, std::error_code& ec);

}  // namespace disk

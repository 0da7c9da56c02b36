// Where the running executable lives, as the system names it.
#pragma once

#include <filesystem>
#include <optional>

namespace exe_path {

// A path that opens the running executable (on Linux the /proc link); none
// where the system names none.
std::optional<std::filesystem::path> current();

}  // namespace exe_path

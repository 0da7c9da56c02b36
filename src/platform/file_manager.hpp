// Showing a folder in the system's file manager, without waiting for it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace file_manager {

// The folder that holds `path`; the path itself when it has no parent.
std::filesystem::path containing_folder(const std::filesystem::path& path);

// Starts argv[0] (looked up in PATH) with the other entries as its arguments,
// passed as they are with no shell in between, and returns once it has
// started: the program runs on detached, and nothing waits for it. Fails with
// the reason when it could not be started.
Status launch_detached(const std::vector<std::string>& argv);

// Opens the folder that holds `path` in the file manager: "open" on macOS,
// explorer on Windows, xdg-open elsewhere.
Status open_in_file_manager(const std::filesystem::path& path);

}  // namespace file_manager

// Working folders of export and template downloads that a killed run cannot
// strand: each lives in an area folder that every running pomki holds open
// under a shared lock, and the first run that finds the area unused removes
// whatever earlier runs left there.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/temp_dir.hpp"

namespace work_area {

// A fresh folder "<prefix>XXXXXX" in `area` (created when missing), removed
// when the returned owner goes. The first call for an area in a process
// clears what earlier runs left there when no other process uses it, then
// holds the area shared until the process ends.
temp_dir::TempDir create(const std::filesystem::path& area, std::string_view prefix, std::error_code& ec);

// The area in the system's temporary folder, one per user.
std::filesystem::path system_area();

// The lock file that marks an area as in use.
inline constexpr std::string_view kLockName = ".lock";

}  // namespace work_area

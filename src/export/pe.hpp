// Marks a Windows executable as a GUI program, so that starting a game opens
// no console window: the Subsystem field of its PE optional header becomes 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace pe {

inline constexpr std::uint16_t kSubsystemGui = 2;
// From the PE signature: 4 signature bytes, the 20-byte file header, then the
// field's offset 68 in the optional header (the same for PE32 and PE32+).
inline constexpr std::size_t kSubsystemOffset = 92;

// Sets the Subsystem field in the first `runtime_size` bytes of an
// executable; `name` is how messages name the file. Nothing changes when a
// check fails.
Status set_gui_subsystem(std::string& image, std::string_view name, std::size_t runtime_size = SIZE_MAX);

// Reads the file, sets the field in its runtime part and writes the file back
// whole; the fused game and its trailer are left as they were.
Status patch_windows_subsystem_to_gui(const std::filesystem::path& path);

}  // namespace pe

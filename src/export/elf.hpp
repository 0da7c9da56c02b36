// What a Linux runtime executable asks of the machine it starts on, and the
// same executable without its debug information: a pomki built from source
// links shared libraries a player may lack and carries tens of megabytes of
// debug sections, neither of which belongs in a shipped game.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace elf {

struct Info {
  std::vector<std::string> needed;  // the DT_NEEDED libraries, in file order
  bool debug = false;               // holds .debug_* (or .zdebug_*) sections
};

// Whether the bytes begin like an ELF file.
bool is_elf(std::string_view image);

// Reads a 64-bit little-endian ELF image; `name` is how messages name it.
Result<Info> inspect(std::string_view image, std::string_view name);

// The libraries every Linux desktop has, which a runtime may need: the C
// library with its loader (libc, libm, libdl, libpthread, librt), GL, X11 and
// ALSA.
bool is_base_library(std::string_view soname);
// The needed libraries that are not base libraries.
std::vector<std::string> beyond_base(const std::vector<std::string>& needed);

// The image with its debug sections, symbol table and every other section
// outside the loaded segments removed (what `strip` does); the loaded bytes
// stay where they are.
Result<std::string> strip(std::string_view image, std::string_view name);

}  // namespace elf

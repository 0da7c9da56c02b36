// Whether a downloaded pomki can replace the running one: an executable for
// this system and processor, by its first bytes, that answers --version with
// the version its release claims. Update checks it before touching anything.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace runnable {

// The executable formats and processors an update may install.
enum class Format { Elf, MachO, Pe };
enum class Cpu { X86_64, Arm64 };

// Why `head` (a file's first bytes, at least 512 of them when the file is that
// long) is not an executable of `format` for `cpu`; none when it is one.
std::optional<std::string> mismatch(std::string_view head, Format format, Cpu cpu);

// The format and processor of this build.
Format own_format();
Cpu own_cpu();

// Checks the file at `exe`: its first bytes as above for this build, then
// `exe --version` run with no input, which must end within a few seconds
// printing "pomki {version}".
Status check(const std::filesystem::path& exe, std::string_view version);

}  // namespace runnable

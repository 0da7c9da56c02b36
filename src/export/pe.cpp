/*
 * Rewrites one two-byte header field of a Windows executable, in memory or in a file. The file
 * version reads everything, asks the bundle code how many bytes belong to the runtime, and writes
 * back after set_gui_subsystem succeeds. Its checks all come before the first changed byte.
 */
#include "export/pe.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "base/disk.hpp"
#include "base/files.hpp"
#include "project/bundle.hpp"

namespace pe {

namespace {

constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kLfanewOffset = 0x3C;

// The step through unsigned char stops a byte of 0x80 or more from being sign-extended over the
// higher bytes. The caller makes sure that four bytes exist at `at`.
std::uint32_t read_u32le(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

}  // namespace

Status set_gui_subsystem(std::string& image, std::string_view name, std::size_t runtime_size) {
  // The headers are checked against the runtime alone: a fused game's bytes
  // must never pass for header bytes, nor be written.
  const std::uint64_t size = std::min(runtime_size, image.size());
  // The size test comes first because it guards the reads here and the offset at 0x3C, whose four
  // bytes end exactly at byte 64.
  if (size < kDosHeaderSize || image[0] != 'M' || image[1] != 'Z')
    return Error::message(fmt::format("{} is not a PE file (missing MZ header)", name));
  // 64-bit arithmetic: an offset near 4 GiB cannot wrap past the checks.
  const std::uint64_t lfanew = read_u32le(image, kLfanewOffset);
  // The bound is tested before substr, which throws for a start past the end. The explicit length
  // 4 keeps the two NULs in the comparison.
  if (lfanew + 4 > size || std::string_view(image).substr(lfanew, 4) != std::string_view("PE\0\0", 4))
    return Error::message(fmt::format("{} missing PE signature at offset {:#x}", name, lfanew));
  // With the signature at 0x80 the field is at 128 + 92 = 220, so the runtime needs at least 222
  // bytes.
  const std::uint64_t field = lfanew + kSubsystemOffset;
  if (field + 2 > size)
    return Error::message(fmt::format("{} truncated before PE Optional Header subsystem field", name));
  image[field] = static_cast<char>(kSubsystemGui & 0xFF);
  image[field + 1] = static_cast<char>(kSubsystemGui >> 8);
  return {};
}

Status patch_windows_subsystem_to_gui(const std::filesystem::path& path) {
  const std::string name = path.string();
  std::error_code ec;
  auto image = disk::read_whole(path, ec);
  if (!image) return Error::message(fmt::format("reading {} for PE patch: {}", name, ec.message()));
  if (Status s = set_gui_subsystem(*image, name, bundle::fused_runtime_size(*image)); !s) return s;

  // In place: the file keeps its permission bits.
  if (auto err = files::write_whole(path, *image, files::WriteMode::Replace))
    return Error::message(fmt::format("writing {} after PE patch: {}", name, err.message()));
  return {};
}

}  // namespace pe

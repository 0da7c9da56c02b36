/*
 * Builds and reads icon files wholly in memory. Family collects elements through add_icon, which
 * does all the checking, so that to_bytes can write them out with no way to fail. parse goes the
 * other way, stepping from element to element by their stored lengths and copying each out. In
 * both directions a stored length counts its own 8-byte header.
 */
#include "export/icns.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace icns {

namespace {

constexpr std::string_view kMagic = "icns";
constexpr std::size_t kHeaderSize = 8;  // type or magic, then a 32-bit length

void put_u32be(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

std::uint32_t get_u32be(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  // The cast keeps bytes of 0x80 and above from being sign-extended into the higher bits. The
  // caller makes sure four bytes exist at `at`.
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

}  // namespace

std::optional<std::string_view> png_type_for_size(int pixels) {
  switch (pixels) {
    case 256: return "ic08";
    case 512: return "ic09";
    case 1024: return "ic10";
    default: return std::nullopt;
  }
}

// Every check comes before the push, so a refused icon leaves the family as it was.
Status Family::add_icon(std::string_view type, std::string data) {
  const bool ascii = type.size() == 4 && std::all_of(type.begin(), type.end(), [](char c) {
                       return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
                     });
  if (!ascii) return Error::message(fmt::format("icon type '{}' is not four ASCII characters", type));
  for (const Element& e : elements_)
    if (e.type == type) return Error::message(fmt::format("icon type {} is already present", type));
  std::uint64_t total = kHeaderSize + data.size();
  for (const Element& e : elements_) total += kHeaderSize + e.data.size();
  // The sum is 64-bit and so far lacks the file's own header, added here. This limit is what lets
  // to_bytes narrow its lengths to 32 bits without loss.
  if (total + kHeaderSize > std::numeric_limits<std::uint32_t>::max())
    return Error::message(fmt::format("icon {} makes the file larger than 4 GiB", type));
  elements_.push_back({std::string(type), std::move(data)});
  return {};
}

std::string Family::to_bytes() const {
  std::uint32_t total = kHeaderSize;
  for (const Element& e : elements_) total += static_cast<std::uint32_t>(kHeaderSize + e.data.size());
  std::string out;
  out.reserve(total);
  out.append(kMagic);
  put_u32be(out, total);
  for (const Element& e : elements_) {
    out.append(e.type);
    // 100 bytes of data are stored with a length of 108.
    put_u32be(out, static_cast<std::uint32_t>(kHeaderSize + e.data.size()));
    out.append(e.data);
  }
  return out;
}

Result<std::vector<Element>> parse(std::string_view bytes) {
  if (bytes.size() < kHeaderSize || bytes.substr(0, 4) != kMagic) return Error::message("not an icns file");
  const std::uint32_t total = get_u32be(bytes, 4);
  // A total below the file's size is accepted, and the bytes after it are ignored.
  if (total < kHeaderSize || total > bytes.size())
    return Error::message(fmt::format("icns length {} does not fit the file of {} bytes", total, bytes.size()));
  std::vector<Element> out;
  for (std::size_t at = kHeaderSize; at < total;) {
    // The loop condition keeps this subtraction from wrapping, and the check makes the type and
    // length readable.
    if (total - at < kHeaderSize) return Error::message(fmt::format("icns element at {} is cut short", at));
    const std::uint32_t len = get_u32be(bytes, at + 4);
    // The lower bound also guarantees progress, as a zero length would loop forever. With a total
    // of 24, an element at 8 may have a length of 8 to 16; 16 gives 8 data bytes and ends the
    // walk.
    if (len < kHeaderSize || len > total - at)
      return Error::message(fmt::format("icns element at {} has a bad length {}", at, len));
    out.push_back({std::string(bytes.substr(at, 4)), std::string(bytes.substr(at + kHeaderSize, len - kHeaderSize))});
    at += len;
  }
  return out;
}

}  // namespace icns

/*
 * Reads the headers of a 64-bit little-endian ELF image held in memory and can build a copy cut
 * down to the bytes its segments map. Both inspect and strip begin with parse, which compares the
 * header tables, sections and segments with the image size before the offsets are used for
 * slicing. inspect walks the sections for debug names and needed libraries, while strip copies the
 * mapped bytes and writes a shorter section table behind them. Nothing is shared between calls:
 * the views point into the caller's image, and the results own their strings.
 */
#include "export/elf.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace elf {

namespace {

constexpr std::uint32_t kShtNobits = 8;
constexpr std::uint32_t kShtDynamic = 6;
constexpr std::uint64_t kShfAlloc = 2;
constexpr std::uint64_t kShfInfoLink = 0x40;
constexpr std::int64_t kDtNeeded = 1;
constexpr size_t kEhdrSize = 64, kShdrSize = 64, kPhdrSize = 56;

// Starts at the highest byte and shifts down to the lowest: the bytes 34 12 with width 2 give
// 0x1234. The cast keeps bytes from 0x80 up from being sign-extended into the result. The caller
// must have checked that at + width lies inside b.
std::uint64_t le(std::string_view b, size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}
void put_le(std::string& b, size_t at, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

struct Section {
  std::uint32_t name, type;
  std::uint64_t flags, offset, size;
  std::uint32_t link, info;
  size_t header;  // where its header starts in the image
};

// The headers, checked to lie inside the image.
struct Parsed {
  std::vector<Section> sections;
  std::uint64_t loaded_end = 0;  // the end of the last byte a segment maps
  size_t shstrndx = 0;
};

Result<Parsed> parse(std::string_view b, std::string_view name) {
  const auto bad = [&](std::string_view why) { return Error::message(fmt::format("{}: {}", name, why)); };
  if (b.size() < kEhdrSize || !is_elf(b)) return bad("not an ELF file");
  if (b[4] != 2 || b[5] != 1) return bad("not a 64-bit little-endian ELF file");
  Parsed p;
  const std::uint64_t phoff = le(b, 32, 8), shoff = le(b, 40, 8);
  const std::uint64_t phnum = le(b, 56, 2), shnum = le(b, 60, 2);
  p.shstrndx = le(b, 62, 2);
  if (le(b, 54, 2) != kPhdrSize || (shnum && le(b, 58, 2) != kShdrSize)) return bad("unexpected header sizes");
  if (phoff + phnum * kPhdrSize > b.size() || shoff + shnum * kShdrSize > b.size()) return bad("headers past the end");
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const size_t at = phoff + i * kPhdrSize;
    // Every program header counts, whatever its type. A segment at file offset 0x2000 with 0x500
    // bytes in the file raises the end to 0x2500; the size in memory is not used, because
    // zero-filled data has no bytes in the image.
    p.loaded_end = std::max(p.loaded_end, le(b, at + 8, 8) + le(b, at + 32, 8));
  }
  for (std::uint64_t i = 0; i < shnum; ++i) {
    const size_t at = shoff + i * kShdrSize;
    Section s{static_cast<std::uint32_t>(le(b, at, 4)), static_cast<std::uint32_t>(le(b, at + 4, 4)), le(b, at + 8, 8),
              le(b, at + 24, 8), le(b, at + 32, 8), static_cast<std::uint32_t>(le(b, at + 40, 4)),
              static_cast<std::uint32_t>(le(b, at + 44, 4)), at};
    // A NOBITS section such as .bss takes no space in the file, so its offset plus size may lie
    // past the end without being an error.
    if (s.type != kShtNobits && s.offset + s.size > b.size()) return bad("a section past the end");
    p.sections.push_back(s);
  }
  if (p.loaded_end > b.size()) return bad("a segment past the end");
  // section_name indexes the sections with shstrndx unchecked, so the rule is enforced here. An
  // image with no sections at all passes.
  if (shnum && p.shstrndx >= shnum) return bad("no section name table");
  return p;
}

std::string_view section_name(std::string_view b, const Parsed& p, const Section& s) {
  const Section& names = p.sections[p.shstrndx];
  // An offset outside the name table gives an empty name, which matches none of the debug
  // prefixes.
  if (s.name >= names.size) return {};
  const std::string_view table = b.substr(names.offset, names.size);
  const size_t end = table.find('\0', s.name);
  return table.substr(s.name, end == std::string_view::npos ? std::string_view::npos : end - s.name);
}

}  // namespace

bool is_elf(std::string_view image) { return image.starts_with("\x7f" "ELF"); }

Result<Info> inspect(std::string_view image, std::string_view name) {
  auto parsed = parse(image, name);
  if (!parsed) return parsed.error();
  Info info;
  for (const Section& s : parsed->sections) {
    const std::string_view n = section_name(image, *parsed, s);
    if (n.starts_with(".debug") || n.starts_with(".zdebug")) info.debug = true;
    // The link of a dynamic section is the index of the string table its entries point into; an
    // index out of range makes the section be passed over.
    if (s.type != kShtDynamic || s.link >= parsed->sections.size()) continue;
    const Section& strings = parsed->sections[s.link];
    const std::string_view table = image.substr(strings.offset, strings.size);
    // Each entry is 16 bytes, an 8-byte tag and an 8-byte value. Tag 0 ends the list even when the
    // section has room for more.
    for (std::uint64_t at = s.offset; at + 16 <= s.offset + s.size; at += 16) {
      const auto tag = static_cast<std::int64_t>(le(image, at, 8));
      if (tag == 0) break;
      const std::uint64_t value = le(image, at + 8, 8);
      if (tag != kDtNeeded || value >= table.size()) continue;
      // The value is an offset into the string table, and the name runs up to the next zero byte.
      info.needed.emplace_back(table.substr(value, table.find('\0', value) - value));
    }
  }
  return info;
}

bool is_base_library(std::string_view soname) {
  static constexpr std::string_view kBase[] = {"libc.so", "libm.so", "libdl.so", "libpthread.so", "librt.so",
                                               "ld-linux-x86-64.so", "libGL.so", "libGLX.so", "libOpenGL.so",
                                               "libX11.so", "libasound.so"};
  // The name must match in full or go on with a version: libc.so.6 counts as libc.so, whereas
  // libcurl.so.4 does not.
  return std::any_of(std::begin(kBase), std::end(kBase), [&](std::string_view base) {
    return soname.starts_with(base) && (soname.size() == base.size() || soname[base.size()] == '.');
  });
}

std::vector<std::string> beyond_base(const std::vector<std::string>& needed) {
  std::vector<std::string> extra;
  for (const std::string& lib : needed)
    if (!is_base_library(lib)) extra.push_back(lib);
  return extra;
}

Result<std::string> strip(std::string_view image, std::string_view name) {
  auto parsed = parse(image, name);
  if (!parsed) return parsed.error();
  const Parsed& p = *parsed;
  // Without a section table there is nothing to rewrite, so dropping the bytes after the last
  // segment is enough.
  if (p.sections.empty()) return std::string(image.substr(0, p.loaded_end));

  // Kept: the null section, every loaded section and the name table. The
  // loaded ones come first in a linked executable, so their indices (which
  // the dynamic symbols name) do not change; otherwise nothing is stripped.
  std::vector<size_t> kept;
  // Maps old section indices to new ones; -1 marks a section that is dropped.
  std::vector<long> new_index(p.sections.size(), -1);
  for (size_t i = 0; i < p.sections.size(); ++i) {
    const bool loaded = (p.sections[i].flags & kShfAlloc) != 0;
    if (i != 0 && !loaded && i != p.shstrndx) continue;
    // With sections 0 to 4 kept and 5 dropped, a loaded section 6 would become 5, and symbols that
    // name it by index would point at the wrong one.
    if (loaded && static_cast<long>(kept.size()) != static_cast<long>(i))
      return Error::message(fmt::format("{}: a loaded section follows a stripped one", name));
    new_index[i] = static_cast<long>(kept.size());
    kept.push_back(i);
  }

  std::string out(image.substr(0, p.loaded_end));
  const Section& names = p.sections[p.shstrndx];
  const std::uint64_t names_at = out.size();
  out.append(image.substr(names.offset, names.size));
  // Pads to a multiple of 8 so the section headers start aligned: 1003 bytes become 1008.
  out.resize((out.size() + 7) & ~std::uint64_t{7}, '\0');
  const std::uint64_t shoff = out.size();
  for (size_t i : kept) {
    std::string header(image.substr(p.sections[i].header, kShdrSize));
    const Section& s = p.sections[i];
    if (i == p.shstrndx) put_le(header, 24, names_at, 8);
    // Links hold section indices, so they are translated too; one that pointed at a dropped
    // section becomes 0, the null section.
    put_le(header, 40, s.link < new_index.size() && new_index[s.link] >= 0 ? new_index[s.link] : 0, 4);
    if (s.flags & kShfInfoLink)
      put_le(header, 44, s.info < new_index.size() && new_index[s.info] >= 0 ? new_index[s.info] : 0, 4);
    out.append(header);
  }
  // The header copied from the front of the output: where the sections now are.
  put_le(out, 40, shoff, 8);
  put_le(out, 60, kept.size(), 2);
  // The name table moves up by the number of sections dropped before it: with 0 to 26 kept and 27
  // and 28 dropped, index 29 becomes 27.
  put_le(out, 62, new_index[p.shstrndx], 2);
  return out;
}

}  // namespace elf

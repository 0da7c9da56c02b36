/*
 * Builds a game's display name and its slug from a configured name and a hint, either of which may
 * be missing. ProjectName::resolve trims both with trim_unicode_space, picks the display text,
 * then passes it to slugify. Trimming decodes whole characters through utf8_char_at from both
 * ends, while slugify works on single bytes. The functions share no state, so they can be called
 * in any order.
 */
#include "project_name.hpp"


namespace {

bool is_ascii_alnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_white_space(char32_t cp) {
  switch (cp) {
    case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x2000 && cp <= 0x200A);
  }
}

// Start of the UTF-8 character that ends right before `end`.
size_t prev_start(std::string_view s, size_t end) {
  // Needs end > 0. Steps back over at most three continuation bytes, so on malformed text the
  // result may not be a real character start; trim_unicode_space checks that the decoded length
  // reaches `end` again.
  size_t p = end - 1;
  while (p > 0 && end - p < 4 && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80) --p;
  return p;
}

}  // namespace

Utf8Char utf8_char_at(std::string_view s, size_t pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  constexpr Utf8Char malformed{0xFFFD, 1};
  unsigned char c = byte(0);
  if (c < 0x80) return {c, 1};
  size_t n = 0;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3;
  else if (c >= 0xF0 && c <= 0xF4) n = 4;
  // The size check must come before the loop, which reads up to n - 1 bytes further; a character
  // cut off by the end of the text counts as malformed.
  if (n == 0 || pos + n > s.size()) return malformed;
  // Keeps the payload bits of the lead byte. E3 80 80: 0xE3 & 0x0F is 3, then 0xC0, then 0x3000, a
  // white space character.
  char32_t cp = c & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return malformed;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return malformed;
  return {cp, n};
}

std::string_view trim_unicode_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    Utf8Char ch = utf8_char_at(text, begin);
    if (!is_white_space(ch.code)) break;
    begin += ch.length;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t start = prev_start(text, end);
    Utf8Char ch = utf8_char_at(text, start);
    // A malformed tail decodes shorter than it looks; it is not white space anyway.
    if (start + ch.length != end || !is_white_space(ch.code)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::optional<std::string> slugify(std::string_view text) {
  std::string out;
  bool prev_appended = false;
  // Byte-wise is exact here: a multi-byte character is a run of separator bytes,
  // which adds at most the one hyphen its first byte adds.
  for (unsigned char c : text) {
    if (is_ascii_alnum(c)) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      prev_appended = true;
    } else {
      // Only the first separator after a letter or digit adds a hyphen, so none can lead: "Père
      // Noël!" becomes "p-re-no-l-", and the end is cut below.
      if (prev_appended) out += '-';
      prev_appended = false;
    }
  }
  size_t first = out.find_first_not_of('-');
  if (first == std::string::npos) return std::nullopt;
  size_t last = out.find_last_not_of('-');
  return out.substr(first, last - first + 1);
}

ProjectName ProjectName::resolve(std::optional<std::string_view> configured,
                                 std::optional<std::string_view> hint) {
  std::string_view name = configured ? trim_unicode_space(*configured) : std::string_view{};
  std::optional<std::string_view> trimmed_hint;
  if (hint) trimmed_hint = trim_unicode_space(*hint);

  ProjectName result;
  if (!name.empty()) {
    result.display = std::string(name);
  } else if (trimmed_hint && !trimmed_hint->empty()) {
    result.display = std::string(*trimmed_hint);
  } else {
    result.display = "Pomki";
  }

  // A display name without ASCII letters or digits has no slug of its own: "ポムキ" with the hint "My
  // Game" keeps its display text but gets "my-game", and without a usable hint "game".
  std::optional<std::string> slug = slugify(result.display);
  if (!slug && trimmed_hint) slug = slugify(*trimmed_hint);
  result.slug = slug ? std::move(*slug) : "game";
  return result;
}

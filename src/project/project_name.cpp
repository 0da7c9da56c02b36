/*
 * Derives a game's display name and slug, and leaves neither of them empty. ProjectName::resolve
 * takes the first source that is not blank as the display text and passes it to slugify; when that
 * finds no ASCII letter or digit, the hint and then a fixed word supply the slug.
 */
#include "project/project_name.hpp"

#include "base/utf8.hpp"

namespace project_name {

namespace {

bool is_ascii_alnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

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
      // The flag is false at the start and after a hyphen, so leading separators add nothing and a
      // run adds one: " My  Game!" becomes "my-game-", whose last hyphen the trim below removes.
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
  std::string_view name = configured ? utf8::trim(*configured) : std::string_view{};
  std::optional<std::string_view> trimmed_hint;
  if (hint) trimmed_hint = utf8::trim(*hint);

  ProjectName result;
  if (!name.empty()) {
    result.display = std::string(name);
  } else if (trimmed_hint && !trimmed_hint->empty()) {
    result.display = std::string(*trimmed_hint);
  } else {
    result.display = "Pomki";
  }

  std::optional<std::string> slug = slugify(result.display);
  // A display name with no ASCII letter or digit, such as "***", still gets a readable slug when
  // the hint has one.
  if (!slug && trimmed_hint) slug = slugify(*trimmed_hint);
  result.slug = slug ? std::move(*slug) : "game";
  return result;
}

}  // namespace project_name

// The human-facing name of a game and its file-name-safe slug.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct ProjectName {
  std::string display;  // shown to people: window title, application name
  std::string slug;     // [a-z0-9] words joined by single hyphens; never empty

  // From the configured `name` and the project's name hint; never fails.
  static ProjectName resolve(std::optional<std::string_view> configured,
                             std::optional<std::string_view> hint);
};

// Lower-case ASCII letters and digits, every run of other characters turned into
// one hyphen, no hyphen at either end. None when nothing is left.
std::optional<std::string> slugify(std::string_view text);

// One UTF-8 character at a byte position: its code point and length in bytes. A
// malformed byte is one character of its own, U+FFFD, one byte long.
struct Utf8Char {
  char32_t code;
  size_t length;
};
Utf8Char utf8_char_at(std::string_view text, size_t pos);

// The text without Unicode white space (the White_Space property) at either end.
std::string_view trim_unicode_space(std::string_view text);

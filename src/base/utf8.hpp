// Strict UTF-8: overlong forms, surrogates and code points past U+10FFFF are
// not characters. One decoder for every place that checks or trims text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// Length of the character starting at text[pos], or 0 when the bytes there
// are not one; its code point goes to *code when given.
std::size_t sequence(std::string_view text, std::size_t pos, char32_t* code = nullptr);

// One character at a byte position. A malformed byte is a character of its
// own: U+FFFD, one byte long.
struct Char {
  char32_t code;
  std::size_t length;
};
Char char_at(std::string_view text, std::size_t pos);

// Appends the encoding of one code point; false, appending nothing, for a
// surrogate or a number past U+10FFFF.
bool append(std::string& out, char32_t code);

bool valid(std::string_view text);
// The text with every invalid sequence replaced by U+FFFD.
std::string lossy(std::string_view text);

// The Unicode White_Space property.
bool is_white_space(char32_t code);
std::string_view trim_start(std::string_view text);
// White space removed at both ends.
std::string_view trim(std::string_view text);

// A-Z folded to a-z; every other byte kept, so multi-byte characters pass through.
std::string ascii_lower(std::string_view text);

}  // namespace utf8

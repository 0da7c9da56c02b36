// A yes/no/all/quit question asked on the terminal, one line per answer.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

#include "base/error.hpp"

namespace scaffold {

enum class Answer { Yes, No, All, Quit };

// The answer a trimmed line stands for; none when it is not one (ask again).
// The empty line is No, the default.
std::optional<Answer> parse_answer(std::string_view line);

// Asks on `out` and reads answers from `in` (standard output and input by default).
class LinePrompter {
 public:
  explicit LinePrompter(std::FILE* in = stdin, std::FILE* out = stdout) : in_(in), out_(out) {}

  // Prints the prompt without a line end and reads lines until one is an
  // answer. The end of input counts as Quit.
  Result<Answer> ask(std::string_view prompt);

 private:
  std::FILE* in_;
  std::FILE* out_;
};

}  // namespace scaffold

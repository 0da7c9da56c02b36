/*
 * Turns typed lines into answers and repeats the prompt until a line counts as one. The reading
 * loop trims each line and hands it to the parser, whose empty result sends control back to the
 * prompt. A read error leaves the loop as an error, end of input as Quit.
 */
#include "scaffold/line_prompter.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/utf8.hpp"

namespace scaffold {

std::optional<Answer> parse_answer(std::string_view line) {
  // Words longer than one letter count only in lower case.
  if (line.empty() || line == "n" || line == "N" || line == "no") return Answer::No;
  if (line == "y" || line == "Y" || line == "yes") return Answer::Yes;
  if (line == "a" || line == "A" || line == "all") return Answer::All;
  if (line == "q" || line == "Q" || line == "quit") return Answer::Quit;
  return std::nullopt;
}

Result<Answer> LinePrompter::ask(std::string_view prompt) {
  while (true) {
    std::fwrite(prompt.data(), 1, prompt.size(), out_);
    std::fflush(out_);
    char* buf = nullptr;
    size_t cap = 0;
    errno = 0;
    const ssize_t got = ::getline(&buf, &cap, in_);
    // Saved at once: building the string and freeing the buffer may change errno.
    const int read_errno = errno;
    std::string line = got > 0 ? std::string(buf, static_cast<size_t>(got)) : std::string();
    std::free(buf);
    if (got < 0) {
      if (std::ferror(in_)) {
        std::clearerr(in_);
        return Error::message(std::string("reading prompt response: ") +
                              std::strerror(read_errno != 0 ? read_errno : EIO));
      }
      return Answer::Quit;
    }
    // "YES" matches no spelling, so the prompt is printed again.
    if (auto answer = parse_answer(utf8::trim(line))) return *answer;
  }
}

}  // namespace scaffold

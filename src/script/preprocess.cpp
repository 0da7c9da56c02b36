// Rewrites compound assignments line by line. The rewrite is shallow on
// purpose: it only looks at the first statement of a line and never joins or
// splits lines, so the compiler's line numbers stay those of the file.
#include "script/preprocess.hpp"

#include "base/utf8.hpp"

#include <cstddef>
#include <optional>

namespace preprocess {

namespace {

constexpr int kOutside = -1;  // bracket state: not inside a long bracket

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_ident_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

struct LongOpen {
  int level;         // number of '=' between the brackets
  std::size_t size;  // bytes of the whole opening
};

// A long bracket opening `[`, n times `=`, `[` starting at pos, if there is one.
std::optional<LongOpen> long_open_at(std::string_view s, std::size_t pos) {
  if (pos >= s.size() || s[pos] != '[') return std::nullopt;
  std::size_t j = pos + 1;
  while (j < s.size() && s[j] == '=') ++j;
  if (j >= s.size() || s[j] != '[') return std::nullopt;
  return LongOpen{static_cast<int>(j - pos - 1), j - pos + 1};
}

// Position just after the closing `]`, n times `=`, `]` at or after pos.
std::optional<std::size_t> long_close_from(std::string_view s, std::size_t pos, int level) {
  std::size_t j = pos;
  while ((j = s.find(']', j)) != std::string_view::npos) {
    std::size_t k = j + 1;
    while (k < s.size() && s[k] == '=') ++k;
    if (static_cast<int>(k - j - 1) == level && k < s.size() && s[k] == ']') return k + 1;
    j = k;  // the skipped bytes are '=' and cannot start a closing
  }
  return std::nullopt;
}

// Position just after the short string whose quote is at pos; none if the
// line ends inside it. A backslash takes the following byte into the string.
std::optional<std::size_t> short_string_end(std::string_view s, std::size_t pos) {
  const char quote = s[pos];
  std::size_t j = pos + 1;
  while (j < s.size()) {
    if (s[j] == '\\') {
      j += 2;
    } else if (s[j] == quote) {
      return j + 1;
    } else {
      ++j;
    }
  }
  return std::nullopt;
}

// The bracket state after one line of input, given the state before it.
int scan_brackets(std::string_view s, int level) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (level != kOutside) {
      auto end = long_close_from(s, i, level);
      if (!end) return level;
      i = *end;
      level = kOutside;
      continue;
    }
    const char c = s[i];
    if (c != '"' && c != '\'' && c != '-' && c != '[') {
      ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      auto end = short_string_end(s, i);
      if (!end) return kOutside;
      i = *end;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      auto open = long_open_at(s, i + 2);
      if (!open) return kOutside;  // a line comment ends the scan
      level = open->level;
      i += 2 + open->size;
    } else if (auto open = c == '[' ? long_open_at(s, i) : std::nullopt) {
      level = open->level;
      i += open->size;
    } else {
      ++i;
    }
  }
  return level;
}

// End of the left-hand side that starts at pos (an identifier start), or none
// when the line cannot be a compound assignment.
std::optional<std::size_t> lhs_end(std::string_view s, std::size_t pos) {
  std::size_t i = pos;
  while (i < s.size() && is_ident_char(s[i])) ++i;
  while (i < s.size()) {
    if (s[i] == '.') {
      if (i + 1 < s.size() && s[i + 1] == '.') break;  // `..` is concatenation
      if (i + 1 >= s.size() || !is_ident_start(s[i + 1])) return std::nullopt;
      i += 1;
      while (i < s.size() && is_ident_char(s[i])) ++i;
    } else if (s[i] == '[') {
      // Plain bracket counting: what the index holds is not interpreted.
      int depth = 0;
      std::size_t j = i;
      for (; j < s.size(); ++j) {
        if (s[j] == '[') ++depth;
        if (s[j] == ']' && --depth == 0) break;
      }
      if (j >= s.size()) return std::nullopt;
      i = j + 1;
    } else {
      break;
    }
  }
  return i;
}

std::size_t skip_blanks(std::string_view s, std::size_t i) {
  while (i < s.size() && is_blank(s[i])) ++i;
  return i;
}

// Appends the rewritten content of one line that starts outside any long
// bracket; returns false, appending nothing, when the line is not an eligible
// compound assignment.
bool rewrite(std::string_view s, std::string& out) {
  const std::size_t start = skip_blanks(s, 0);
  if (start >= s.size() || !is_ident_start(s[start])) return false;
  const auto lhs_stop = lhs_end(s, start);
  if (!lhs_stop) return false;

  const std::size_t op = skip_blanks(s, *lhs_stop);
  if (op + 1 >= s.size() || s[op + 1] != '=') return false;
  const char op_char = s[op];
  if (op_char != '+' && op_char != '-' && op_char != '*' && op_char != '/' && op_char != '%') {
    return false;
  }

  const std::size_t rhs_start = skip_blanks(s, op + 2);
  if (rhs_start >= s.size()) return false;

  std::size_t rhs_stop = s.size();
  std::size_t tail = s.size();
  std::size_t i = rhs_start;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      auto end = short_string_end(s, i);
      if (!end) return false;
      i = *end;
    } else if (c == '[' && long_open_at(s, i)) {
      return false;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      if (long_open_at(s, i + 2)) return false;
      tail = i;
      while (tail > rhs_start && is_blank(s[tail - 1])) --tail;
      rhs_stop = tail;
      break;
    } else {
      ++i;
    }
  }
  while (rhs_stop > rhs_start && is_blank(s[rhs_stop - 1])) --rhs_stop;
  if (rhs_stop == rhs_start) return false;

  const std::string_view indent = s.substr(0, start);
  const std::string_view lhs = s.substr(start, *lhs_stop - start);
  const std::string_view rhs = s.substr(rhs_start, rhs_stop - rhs_start);
  out.append(indent).append(lhs).append(" = ").append(lhs).append(" ");
  out.push_back(op_char);
  out.append(" (").append(rhs).append(")").append(s.substr(tail));
  return true;
}

}  // namespace

std::string preprocess(std::string_view source) {
  if (!utf8::valid(source)) return std::string(source);

  std::string out;
  out.reserve(source.size() + source.size() / 16);
  int level = kOutside;
  std::size_t pos = 0;
  while (pos < source.size()) {
    std::size_t nl = source.find('\n', pos);
    const std::size_t line_end = nl == std::string_view::npos ? source.size() : nl + 1;
    std::size_t content_end = line_end;
    if (nl != std::string_view::npos) {
      content_end = nl;
      if (content_end > pos && source[content_end - 1] == '\r') --content_end;
    }
    const std::string_view content = source.substr(pos, content_end - pos);
    const std::string_view terminator = source.substr(content_end, line_end - content_end);

    const int before = level;
    level = scan_brackets(content, before);
    // A line that leaves a long bracket open is kept: duplicating its
    // left-hand side would change the text inside that long string or comment.
    if (!(before == kOutside && level == kOutside && rewrite(content, out))) out.append(content);
    out.append(terminator);
    pos = line_end;
  }
  return out;
}

}  // namespace preprocess

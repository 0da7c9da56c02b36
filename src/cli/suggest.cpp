/*
 * Measures how many edits separate two words and picks the nearest candidate within a limit that
 * grows with the word's length.
 */
#include "cli/suggest.hpp"

#include <algorithm>

namespace suggest {

std::size_t distance(std::string_view a, std::string_view b) {
  // Three rows of the optimal-string-alignment table: two back, one back, now.
  const std::size_t n = b.size();
  std::vector<std::size_t> before(n + 1), prev(n + 1), row(n + 1);
  for (std::size_t j = 0; j <= n; ++j) prev[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= n; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({prev[j] + 1, row[j - 1] + 1, prev[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], before[j - 2] + 1);
    }
    // Rotates the rows: the finished one becomes prev, and the oldest is reused as row and
    // overwritten.
    std::swap(before, prev);
    std::swap(prev, row);
  }
  return prev[n];
}

std::optional<std::string> closest(std::string_view word, const std::vector<std::string>& candidates) {
  // "exprot" has 6 letters, so 2 edits are allowed; "export" is one swap away and is found.
  const std::size_t allowed = std::max<std::size_t>(1, word.size() / 3);
  std::optional<std::string> best;
  std::size_t best_distance = allowed + 1;
  for (const auto& c : candidates) {
    const std::size_t d = distance(word, c);
    // An exact match is no typo, so nothing is suggested.
    if (d == 0) return std::nullopt;
    if (d < best_distance) {
      best = c;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace suggest

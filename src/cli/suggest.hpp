// The closest of a few known words to a mistyped one, for "did you mean".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace suggest {

// Edits (insertions, deletions, substitutions, swaps of neighbours) turning a into b.
std::size_t distance(std::string_view a, std::string_view b);

// The candidate fewest edits away from `word`, the earliest on ties, when it
// is close enough to be a likely typo: at most one edit per three characters
// of `word`, and at least one allowed. None otherwise, and for an exact match.
std::optional<std::string> closest(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace suggest

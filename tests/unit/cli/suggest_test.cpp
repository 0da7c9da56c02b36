/*
 * Checks the edit distance between two words, and the choice of the nearest command name for a
 * mistyped one. The distance table comes first because the choice is about closeness.
 */
#include "cli/suggest.hpp"

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> kCommands = {"run", "dev", "init", "tools", "templates", "export", "update", "refresh"};

TEST(Suggest, DistanceCountsEditsAndNeighbourSwapsAsOne) {
  // "dve" to "dev" is one swap and costs 1, where replacing letters alone would cost 2.
  struct Case { const char* a; const char* b; std::size_t d; } cases[] = {
      {"run", "run", 0}, {"runn", "run", 1}, {"rn", "run", 1}, {"rin", "run", 1},
      {"dve", "dev", 1}, {"exprot", "export", 1}, {"", "dev", 3}, {"abc", "", 3}, {"kitten", "sitting", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(suggest::distance(c.a, c.b), c.d) << c.a << " / " << c.b;
}

TEST(Suggest, ClosestOnlyForLikelyTypos) {
  // "in" is two edits from "run", too far for so short a word. An exact match also gives nothing,
  // since there is no typo to mend.
  struct Case { const char* word; std::optional<std::string> near; } cases[] = {
      {"runn", "run"}, {"dve", "dev"}, {"tempaltes", "templates"}, {"refesh", "refresh"}, {"tool", "tools"},
      {"upate", "update"},
      {"frobnicate", std::nullopt}, {"xyz", std::nullopt}, {"in", std::nullopt}, {"run", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(suggest::closest(c.word, kCommands), c.near) << c.word;
}

TEST(Suggest, TiesGoToTheEarlierCandidate) {
  // Both candidates are one replacement away from "ab", so list order alone decides.
  EXPECT_EQ(suggest::closest("ab", {"ax", "ay"}), "ax");
  EXPECT_EQ(suggest::closest("ab", {"ay", "ax"}), "ay");
}

}  // namespace

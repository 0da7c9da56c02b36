/*
 * Checks how free text becomes a project's display name and slug, and how Unicode space is
 * trimmed. The slug tests call slugify directly, first against exact results and then against the
 * general shape of a slug. The resolve test sends a configured name and a hint through the
 * fallback order, where display and slug are settled separately.
 */
#include "project/project_name.hpp"
#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct SlugCase {
  const char* text;
  std::optional<std::string> slug;
};

// ASCII letters are lowered, digits stay, and a run of other bytes becomes one hyphen, dropped at
// either end. The two bytes of è form one run, so "Crème" gives cr-me. Text without an ASCII
// letter or digit gives nullopt, not an empty slug.
TEST(Slugify, FollowsTheCharacterRules) {
  const SlugCase cases[] = {
      {"My Cool Game!", "my-cool-game"},
      {"  --Hello__World--  ", "hello-world"},
      {"Café", "caf"},
      {"Crème brûlée", "cr-me-br-l-e"},
      {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", std::nullopt},  // Japanese only
      {"", std::nullopt},
      {"---", std::nullopt},
      {"ABC123", "abc123"},
      {"a  b", "a-b"},
      {"snake", "snake"},
      {"\xFF\xFEx", "x"},  // malformed bytes are separators too
  };
  for (const auto& c : cases) EXPECT_EQ(project_name::slugify(c.text), c.slug) << "text: " << c.text;
}

TEST(Slugify, ResultIsAlwaysAValidSlug) {
  const char* texts[] = {"-a-", "a--b", "Hello, World! 2", " x ", "über_cool", "1 2 3"};
  for (const char* t : texts) {
    auto slug = project_name::slugify(t);
    ASSERT_TRUE(slug) << t;
    EXPECT_FALSE(slug->empty());
    EXPECT_NE(slug->front(), '-') << t;
    EXPECT_NE(slug->back(), '-') << t;
    EXPECT_EQ(slug->find("--"), std::string::npos) << t;
    for (char ch : *slug) EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-') << t;
  }
}

struct NameCase {
  std::optional<std::string> configured;
  std::optional<std::string> hint;
  std::string display;
  std::string slug;
};

TEST(ProjectNameResolve, NameThenHintThenDefault) {
  const NameCase cases[] = {
      {std::nullopt, "spr", "spr", "spr"},
      {"   ", "main game", "main game", "main-game"},
      {std::nullopt, std::nullopt, "Pomki", "pomki"},
      {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", "demo", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", "demo"},
      {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", std::nullopt, "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", "game"},
      {"  Space Blaster \t\n", "ignored", "Space Blaster", "space-blaster"},
      {"", "", "Pomki", "pomki"},
      {std::nullopt, " \xE3\x80\x80 snake \xC2\xA0", "snake", "snake"},  // ideographic and no-break spaces
      {"!!!", "???", "!!!", "game"},
  };
  for (const auto& c : cases) {
    project_name::ProjectName n = project_name::ProjectName::resolve(c.configured, c.hint);
    EXPECT_EQ(n.display, c.display) << "configured: " << c.configured.value_or("<none>");
    EXPECT_EQ(n.slug, c.slug) << "configured: " << c.configured.value_or("<none>");
  }
}

TEST(TrimUnicodeSpace, KeepsInnerSpaceAndNonSpaceCharacters) {
  EXPECT_EQ(utf8::trim("\xE2\x80\x83 a b \xE2\x80\xA8"), "a b");  // em space, line separator
  EXPECT_EQ(utf8::trim("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");   // zero-width space is not White_Space
  EXPECT_EQ(utf8::trim("a\xC3"), "a\xC3");                        // truncated character stays
  EXPECT_EQ(utf8::trim(" \t "), "");
}

}  // namespace

/*
 * Checks which strings may serve as a game's id and how one is chosen. resolve() goes down its
 * sources in order: a configured id that passes validation, then the hint turned into a name under
 * com.pomkiengine, then a digest of the bundle, and last the word unknown. A source that is
 * absent, refused or left with no usable characters passes control to the next, so resolve() gives
 * a valid id in every case here, while try_from_explicit() has no fallback and gives nothing.
 */
#include "project/game_id.hpp"

#include "base/sha256.hpp"
#include "project/bundle.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

TEST(ValidateGameId, AcceptsPlainIds) {
  for (const char* id : {"com.example.snake", "a", "com.pomkiengine.my-game", "x_y z", "a.b.c", "~"})
    EXPECT_TRUE(game_id::validate_game_id(id)) << id;
}

TEST(ValidateGameId, RefusesPathTricksWithTheirTexts) {
  EXPECT_EQ(game_id::validate_game_id("").error().display(), "game_id cannot be empty");
  // The s suffix keeps what follows an embedded NUL. From a plain literal the string would end at
  // the NUL, and the case would test the legal id com.x.
  const std::string illegal[] = {"com/example", "a..b", "..", "../../etc", "/abs", "a\\b", "..\\x",
                                 "trailing/", "com.x\0/../y"s, "nul\0byte"s};
  for (const auto& id : illegal) {
    auto st = game_id::validate_game_id(id);
    ASSERT_FALSE(st) << id;
    EXPECT_EQ(st.error().display(),
              "game_id '" + id + "' contains illegal characters (no '/', '\\', or '..')");
  }
  // "." is the data root itself, not a directory of the game's own.
  EXPECT_FALSE(game_id::validate_game_id("."));
}

struct ResolveCase {
  std::optional<std::string> configured;
  std::optional<std::string> hint;
  std::string id;
};

// A hint is lower-cased, other characters become one dash each, and dashes and underscores at the
// ends are dropped: "My Game" gives my-game, "__x__" gives x, while a_b-c keeps both marks inside.
// "..." leaves nothing, so it counts as no hint.
TEST(GameIdResolve, ConfiguredIdThenHint) {
  const ResolveCase cases[] = {
      {"com.example.snake", "ignored", "com.example.snake"},
      {" Com.Example ", std::nullopt, " Com.Example "},  // exactly as written
      {"com/example", "snake", "com.pomkiengine.snake"},
      {"a..b", "snake", "com.pomkiengine.snake"},
      {"", "snake", "com.pomkiengine.snake"},
      {std::nullopt, "My Game", "com.pomkiengine.my-game"},
      {std::nullopt, "__x__", "com.pomkiengine.x"},
      {std::nullopt, "a  b", "com.pomkiengine.a--b"},      // runs are not merged
      {std::nullopt, "a_b-c", "com.pomkiengine.a_b-c"},
      {std::nullopt, " Caf\xC3\xA9 ", "com.pomkiengine.caf"},  // é is one character
      {std::nullopt, "x\xC3\xA9y", "com.pomkiengine.x-y"},
      {std::nullopt, "...", "com.pomkiengine.unknown"},
      {std::nullopt, "", "com.pomkiengine.unknown"},
      {std::nullopt, std::nullopt, "com.pomkiengine.unknown"},
  };
  for (const auto& c : cases) {
    game_id::GameId id = game_id::GameId::resolve(c.configured, c.hint, nullptr);
    EXPECT_EQ(id.str(), c.id) << "configured: " << c.configured.value_or("<none>")
                              << " hint: " << c.hint.value_or("<none>");
    EXPECT_TRUE(game_id::validate_game_id(id.str()));
  }
}

TEST(GameIdResolve, BundleDigestWhenNothingElseNamesTheGame) {
  bundle::Bundle bundle;
  bundle.insert("main.lua", "print('hi')");
  // The length 6 keeps the two NUL bytes in the contents; without it the string would stop after
  // RIFF.
  bundle.insert("sfx/jump.wav", std::string("RIFF\0\0", 6));
  std::string bytes;
  ASSERT_TRUE(bundle.serialize(bytes));
  // "com.pomkiengine.auto" and the first 8 bytes of the digest of the bundle's bytes.
  const std::string auto_id = "com.pomkiengine.auto" + sha256::hex(sha256::of(bytes)).substr(0, 16);
  EXPECT_EQ(game_id::GameId::resolve(std::nullopt, std::nullopt, &bundle).str(), auto_id);
  // The hint "..." comes out empty and the id "a/b" below is refused, so both end at the bundle
  // just as if they had not been given.
  EXPECT_EQ(game_id::GameId::resolve(std::nullopt, "...", &bundle).str(), auto_id);
  EXPECT_EQ(game_id::GameId::resolve("a/b", std::nullopt, &bundle).str(), auto_id);

  // The same contents built in another order give the same id; other contents another.
  bundle::Bundle same;
  same.insert("sfx/jump.wav", std::string("RIFF\0\0", 6));
  same.insert("main.lua", "print('hi')");
  EXPECT_EQ(game_id::GameId::resolve(std::nullopt, std::nullopt, &same).str(), auto_id);
  bundle::Bundle other = bundle;
  other.insert("main.lua", "print('bye')");
  EXPECT_NE(game_id::GameId::resolve(std::nullopt, std::nullopt, &other).str(), auto_id);

  // A hint or an id wins over the bundle.
  EXPECT_EQ(game_id::GameId::resolve(std::nullopt, "snake", &bundle).str(), "com.pomkiengine.snake");
  EXPECT_EQ(game_id::GameId::resolve("com.x", std::nullopt, &bundle).str(), "com.x");
}

TEST(GameIdTryFromExplicit, OnlyValidIds) {
  ASSERT_TRUE(game_id::GameId::try_from_explicit("com.example.snake"));
  EXPECT_EQ(game_id::GameId::try_from_explicit("com.example.snake")->str(), "com.example.snake");
  EXPECT_FALSE(game_id::GameId::try_from_explicit(""));
  EXPECT_FALSE(game_id::GameId::try_from_explicit("../evil"));
  EXPECT_FALSE(game_id::GameId::try_from_explicit("a/b"));
}

}  // namespace

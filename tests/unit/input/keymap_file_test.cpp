/*
 * Checks how a player's key and button remaps pass between a Keymap and JSON text, and from there
 * to keymap.json in the game's data directory. The early tests work on strings, through the name
 * tables, parse and serialize; the later ones call write and load under a DataHome. An entry that
 * cannot be used is dropped without failing the parse, while text that is not JSON is an error.
 * load turns that error into a warning on stderr and a default Keymap.
 */
#include "input/player_files.hpp"

#include <gtest/gtest.h>
#include <raylib.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "input/keymap_json.hpp"
#include "support/data_home.hpp"
#include "support/fixtures.hpp"

namespace fs = std::filesystem;
using keymap::Keymap;
using testing_support::DataHome;
using testing_support::read_file;

namespace {

// The id is also the directory name under the data home, so the paths built in the tests below
// have to spell it the same way.
game_id::GameId test_id() { return *game_id::GameId::try_from_explicit("com.example.keymaptest"); }

// Actions count from 1 and the array from 0: {5, KEY_Q} sets overrides[4]. An action of 0 would
// write before the array.
Keymap with(std::initializer_list<std::pair<int, int>> overrides) {
  Keymap k;
  for (auto [action, key] : overrides) k.overrides[action - 1] = key;
  return k;
}

}  // namespace

TEST(KeymapFile, KeyLabelsNameFiftyEightKeysBothWays) {
  int named = 0;
  // raylib's key codes are sparse and end below 400, so the scan meets each of them.
  for (int code = 0; code < 400; ++code) {
    const auto label = keymap::key_label(code);
    if (!label) continue;
    ++named;
    // The way back also shows that no two codes share a label, since key_code can return just one
    // of them.
    EXPECT_EQ(keymap::key_code(*label), code) << *label;
  }
  EXPECT_EQ(named, 58);
  EXPECT_EQ(keymap::key_label(KEY_A), "A");
  EXPECT_EQ(keymap::key_label(KEY_SEVEN), "7");
  EXPECT_EQ(keymap::key_label(KEY_GRAVE), "Backtick");
  EXPECT_EQ(keymap::key_label(KEY_PAGE_DOWN), "PageDown");
  EXPECT_FALSE(keymap::key_label(KEY_ENTER));
  EXPECT_FALSE(keymap::key_label(KEY_F1));
  // Case and blanks count: "Left" is a label, "Left " is not.
  for (const char* name : {"a", "space", "", "Enter", "AA", "Left "}) EXPECT_FALSE(keymap::key_code(name)) << name;
}

// In the first case BTN1 gets Q from "btn1", while LEFT keeps its defaults because "q" is no key
// name. Members of the wrong type or shape are passed over in the same way.
TEST(KeymapFile, ParseTakesActionsInAnyCaseAndExactKeyNames) {
  struct Case {
    const char* text;
    Keymap want;
  };
  const Case cases[] = {
      {R"({"overrides": {"btn1": "Q", "LEFT": "q"}})", with({{5, KEY_Q}})},
      {R"({"overrides": {"Left": "Space", "up": "PageUp", "Btn3": "7"}})",
       with({{1, KEY_SPACE}, {3, KEY_PAGE_UP}, {7, KEY_SEVEN}})},
      // Visited in ascending byte order: "BTN2" before "btn2", so the latter wins.
      {R"({"overrides": {"btn2": "K", "BTN2": "M"}})", with({{6, KEY_K}})},
      {R"({"overrides": {"JUMP": "Q", "BTN1": 81, "DOWN": null, "RIGHT": ["D"]}, "extra": 1})", Keymap{}},
      {R"({"overrides": ["Q"]})", Keymap{}},
      {R"({"BTN1": "Q"})", Keymap{}},
      {R"([])", Keymap{}},
      {R"({"overrides": {}})", Keymap{}},
  };
  for (const Case& c : cases) {
    auto got = keymap::parse(c.text);
    // An ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(got) << c.text << ": " << got.error().display();
    EXPECT_EQ(*got, c.want) << c.text;
  }
  // Broken syntax fails, unlike the well-formed but useless documents above.
  EXPECT_FALSE(keymap::parse(""));
  EXPECT_FALSE(keymap::parse("{\"overrides\": {\"BTN1\": \"Q\"}"));
}

// The order is that of the action names as bytes, not of the action numbers: actions 1, 4, 5 and 2
// come out as BTN1, DOWN, LEFT, RIGHT.
TEST(KeymapFile, SerializeWritesNamedOverridesInKeyOrder) {
  EXPECT_EQ(*keymap::serialize(Keymap{}), "{\n  \"overrides\": {}\n}");
  // KEY_ENTER has no name and is left out.
  EXPECT_EQ(*keymap::serialize(with({{1, KEY_A}, {4, KEY_DOWN}, {5, KEY_SPACE}, {7, KEY_ENTER}, {2, KEY_GRAVE}})),
            "{\n  \"overrides\": {\n    \"BTN1\": \"Space\",\n    \"DOWN\": \"Down\",\n    \"LEFT\": \"A\",\n"
            "    \"RIGHT\": \"Backtick\"\n  }\n}");
}

TEST(KeymapFile, WriteAndLoadRoundTripThroughTheDataDirectory) {
  DataHome home;
  const fs::path dir = home.path() / "com.example.keymaptest";
  // Nothing has been written yet, and a missing file counts as no overrides.
  EXPECT_EQ(keymap::load(test_id()), Keymap{});

  const Keymap k = with({{1, KEY_H}, {5, KEY_SPACE}, {6, KEY_ZERO}});
  ASSERT_TRUE(keymap::write(test_id(), k));
  // The temporary name must be gone once write has succeeded.
  EXPECT_FALSE(fs::exists(dir / "keymap.json.tmp"));
  EXPECT_EQ(keymap::load(test_id()), k);

  // No overrides: an empty object, which loads as the default keys.
  fs::remove_all(dir);
  // The directory was just removed, so write has to create it again.
  ASSERT_TRUE(keymap::write(test_id(), Keymap{}));
  EXPECT_EQ(read_file(dir / "keymap.json"), "{\n  \"overrides\": {}\n}");
  EXPECT_EQ(keymap::load(test_id()), Keymap{});
}

TEST(KeymapFile, ADamagedFileWarnsAndGivesTheDefaults) {
  DataHome home;
  const fs::path dir = home.path() / "com.example.keymaptest";
  // An ofstream creates no directories; without this the damaged file would never exist and load
  // would take the silent path for a missing file.
  fs::create_directories(dir);
  { std::ofstream(dir / "keymap.json") << "{\"overrides\": {\"BTN1\": \"Q\""; }
  testing::internal::CaptureStderr();
  EXPECT_EQ(keymap::load(test_id()), Keymap{});
  const std::string err = testing::internal::GetCapturedStderr();
  // The text between these two parts is the parser's own detail, so just the frame around it is
  // checked.
  EXPECT_NE(err.find("keymap: parse error: "), std::string::npos) << err;
  EXPECT_NE(err.find("; using defaults"), std::string::npos) << err;
  // Loading must not overwrite or repair the damaged file.
  EXPECT_EQ(read_file(dir / "keymap.json"), "{\"overrides\": {\"BTN1\": \"Q\"");
}

TEST(KeymapFile, ButtonNamesCoverTheBindableButtonsBothWays) {
  int named = 0;
  // Starts below zero and runs past 17, raylib's highest gamepad button, to cover codes outside
  // the range too.
  for (int b = -1; b < 20; ++b) {
    const auto name = keymap::button_name(b);
    if (!name) continue;
    ++named;
    EXPECT_EQ(keymap::button_code(*name), b) << *name;
  }
  EXPECT_EQ(named, 10);
  EXPECT_EQ(keymap::button_name(7), "South");
  EXPECT_EQ(keymap::button_name(1), "DpadUp");
  for (int b : {0, 10, 12, 13, 14, 15, 16, 17}) EXPECT_FALSE(keymap::button_name(b)) << b;
  // Names are positions such as "South". Labels that belong to one family of pads, such as
  // "Cross", are refused, and case counts here as well.
  for (const char* name : {"south", "A", "Cross", "", "Start"}) EXPECT_FALSE(keymap::button_code(name)) << name;
}

// Buttons live in a member of their own: a file without it (from a version
// that knew only keys) loads as before, and the keys of a file with it read
// the same with or without that member, as a version that knows only
// "overrides" reads them.
TEST(KeymapFile, ButtonsLiveBesideTheKeysInAMemberOlderVersionsSkip) {
  Keymap keys = with({{1, KEY_H}, {5, KEY_SPACE}});
  Keymap both = keys;
  // Buttons are indexed by action - 1 like the keys, so BTN1, action 5, is index 4.
  both.buttons[4] = 8;   // BTN1 on west
  both.buttons[6] = 7;   // BTN3 on south
  both.buttons[2] = 9;   // UP on the left shoulder

  const std::string old_file = testing_support::read_fixture("input/keymap/keys-only.json");
  const std::string new_file = testing_support::read_fixture("input/keymap/with-buttons.json");
  EXPECT_EQ(*keymap::parse(old_file), keys);
  EXPECT_EQ(*keymap::parse(new_file), both);
  // What this version writes is that file; a keyboard-only keymap still writes the old one.
  EXPECT_EQ(*keymap::serialize(both), new_file);
  // With no button set the "buttons" member is left out altogether, whereas "overrides" is written
  // even when empty.
  EXPECT_EQ(*keymap::serialize(keys), old_file);
  // The keys alone, as an older reader takes them, ignoring the member it does not know.
  auto doc = nlohmann::json::parse(new_file);
  // Without this check the erase below could remove nothing and the comparison would prove
  // nothing.
  EXPECT_TRUE(doc.contains("buttons"));
  doc.erase("buttons");
  EXPECT_EQ(keymap::parse(doc.dump())->overrides, both.overrides);

  // "btn1" puts 7 at index 4; "south" in lower case and the bare number 3 are dropped, so LEFT and
  // UP stay unset.
  const std::pair<const char*, std::array<std::optional<int>, 7>> cases[] = {
      {R"({"buttons": {"btn1": "South", "left": "south", "UP": 3}})", {std::nullopt, std::nullopt, std::nullopt,
                                                                       std::nullopt, 7, std::nullopt, std::nullopt}},
      {R"({"buttons": ["South"], "overrides": {}})", {}},
      {R"({"buttons": {"JUMP": "South", "BTN2": "Start"}})", {}},
  };
  for (const auto& [text, buttons] : cases) {
    auto got = keymap::parse(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(got->buttons, buttons) << text;
    EXPECT_EQ(got->overrides, Keymap{}.overrides) << text;
  }

  DataHome home;
  ASSERT_TRUE(keymap::write(test_id(), both));
  EXPECT_EQ(read_file(home.path() / "com.example.keymaptest" / "keymap.json"), new_file);
  EXPECT_EQ(keymap::load(test_id()), both);
}

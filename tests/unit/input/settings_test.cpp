/*
 * Checks how the two volumes and the fullscreen flag are read from JSON, written back and kept in
 * settings.json. Parsing replaces an unusable member by a fallback, and malformed JSON alone makes
 * it fail. load reports such a failure on stderr and returns the defaults, and write creates the
 * directory it needs.
 */
#include "input/settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "input/player_files.hpp"
#include "support/data_home.hpp"

namespace fs = std::filesystem;
using settings::Settings;
using testing_support::DataHome;
using testing_support::read_file;

namespace {

game_id::GameId test_id() { return *game_id::GameId::try_from_explicit("com.example.settingstest"); }

}  // namespace

TEST(Settings, ParseFallsBackMemberByMember) {
  struct Case {
    const char* text;
    Settings want;
  };
  const Case cases[] = {
      {"{}", {0.8f, 0.8f, false}},
      {R"({"volume": 0.3})", {0.3f, 0.3f, false}},
      {R"({"volume": 0.3, "sfx_volume": 1})", {0.3f, 1.0f, false}},
      {R"({"music_volume": 5, "sfx_volume": 0.25, "fullscreen": true})", {5.0f, 0.25f, true}},  // no clamping
      {R"({"volume": "loud", "music_volume": null, "fullscreen": 1})", {0.8f, 0.8f, false}},
      {R"({"volume": 1, "music_volume": false, "unknown": [1, 2], "fullscreen": false})", {1.0f, 1.0f, false}},
      {R"([0.1, 0.2])", {0.8f, 0.8f, false}},
      {R"("settings")", {0.8f, 0.8f, false}},
      {R"({"music_volume": 18446744073709551615, "sfx_volume": -2})", {1.8446744e19f, -2.0f, false}},
  };
  for (const Case& c : cases) {
    auto got = settings::parse(c.text);
    ASSERT_TRUE(got) << c.text << ": " << got.error().display();
    // The comparison is exact: 18446744073709551615, the largest unsigned 64-bit number, has to
    // arrive as the nearest float, not wrapped or negative.
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(Settings, ParseRejectsWhatIsNoJson) {
  // "{} {}" is a complete value with more text after it, which must fail too.
  for (const char* text : {"", "{", "{\"volume\": 0.3,}", "nul", "{} {}"}) {
    auto got = settings::parse(text);
    ASSERT_FALSE(got) << text;
    // The JSON library starts its messages with this tag; the error shown must not carry it, but
    // keeps the position checked below.
    EXPECT_EQ(got.error().display().find("[json.exception"), std::string::npos) << got.error().display();
  }
  EXPECT_NE(settings::parse("").error().display().find("line 1, column 1"), std::string::npos)
      << settings::parse("").error().display();
}

TEST(Settings, SerializeWidensVolumesAndSortsKeys) {
  EXPECT_EQ(*settings::serialize(Settings{}),
            "{\n  \"fullscreen\": false,\n  \"music_volume\": 0.800000011920929,\n  \"sfx_volume\": 0.800000011920929\n}");
  EXPECT_EQ(*settings::serialize(Settings{0.0f, 1.0f, true}),
            "{\n  \"fullscreen\": true,\n  \"music_volume\": 0.0,\n  \"sfx_volume\": 1.0\n}");
  // JSON has no infinity or NaN, so both are written as null, which parse then treats as a missing
  // volume.
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(*settings::serialize(Settings{inf, std::nanf(""), false}),
            "{\n  \"fullscreen\": false,\n  \"music_volume\": null,\n  \"sfx_volume\": null\n}");
  // What is written reads back as the same 32-bit values.
  const Settings odd{0.3f, 0.123456789f, true};
  // Widening a float to double loses nothing, so exact equality can be asked for.
  EXPECT_EQ(*settings::parse(*settings::serialize(odd)), odd);
}

TEST(Settings, WriteReplacesTheFileAndRecreatesADeletedDirectory) {
  DataHome home;
  const fs::path dir = home.path() / "com.example.settingstest";
  EXPECT_EQ(settings::load(test_id()), Settings{});  // no file: defaults, silently

  ASSERT_TRUE(settings::write(test_id(), Settings{0.5f, 0.25f, true}));
  EXPECT_EQ(read_file(dir / "settings.json"),
            "{\n  \"fullscreen\": true,\n  \"music_volume\": 0.5,\n  \"sfx_volume\": 0.25\n}");
  EXPECT_FALSE(fs::exists(dir / "settings.json.tmp"));
  EXPECT_EQ(settings::load(test_id()), (Settings{0.5f, 0.25f, true}));

  fs::remove_all(dir);
  // The directory is gone although an earlier write created it, so write cannot rely on having
  // done so once.
  ASSERT_TRUE(settings::write(test_id(), Settings{}));
  EXPECT_EQ(settings::load(test_id()), Settings{});
}

TEST(Settings, ADamagedFileGivesDefaultsAndStaysAsItWas) {
  DataHome home;
  const fs::path dir = home.path() / "com.example.settingstest";
  fs::create_directories(dir);
  const std::string damaged = "{\"music_volume\": 0.1,";
  { std::ofstream(dir / "settings.json") << damaged; }
  testing::internal::CaptureStderr();
  EXPECT_EQ(settings::load(test_id()), Settings{});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("settings: parse error: "), std::string::npos) << err;
  EXPECT_NE(err.find("; using defaults\n"), std::string::npos) << err;
  // The damaged text must survive the load unchanged.
  EXPECT_EQ(read_file(dir / "settings.json"), damaged);

  // A directory where the file should be is a read error, not a crash.
  fs::remove(dir / "settings.json");
  // The file had to be removed first, as a directory cannot take a name in use. With the directory
  // in place write fails as well, and says so in its result.
  fs::create_directory(dir / "settings.json");
  testing::internal::CaptureStderr();
  EXPECT_EQ(settings::load(test_id()), Settings{});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("settings: read error: "), std::string::npos);
  EXPECT_FALSE(settings::write(test_id(), Settings{}));
}

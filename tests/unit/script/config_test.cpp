/*
 * Pins down how the table returned by a script's global `_config` function becomes a
 * `config::Config`. The fixture's `read` defines that function from a list of fields, runs the
 * conversion and keeps what it wrote to stderr, so a test can check both the values and the
 * silence. Unusable field values quietly give defaults, while a `_config` that raises or returns
 * no table is reported on stderr and in an optional slot.
 */
#include "script/config.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support/lua_fixture.hpp"

namespace {

using lua_fixture::LuaTest;

class ConfigTest : public LuaTest {
 protected:
  config::Config read(const std::string& fields) {
    // Runs before the capture starts, so `printed` holds only what the conversion writes. Each
    // call replaces the previous `_config`, which lets one test read many configs from one state.
    ok("function _config() return {" + fields + "} end");
    ::testing::internal::CaptureStderr();
    config::Config c = config::Config::read_from_lua(L, &slot);
    printed = ::testing::internal::GetCapturedStderr();
    return c;
  }
  std::optional<std::string> slot;
  std::string printed;
};

TEST_F(ConfigTest, Defaults) {
  config::Config c = read("");
  EXPECT_FALSE(c.name);
  EXPECT_FALSE(c.pixel_perfect);
  EXPECT_FALSE(c.game_id);
  EXPECT_FALSE(c.icon);
  EXPECT_EQ(c.game_width, 320.0f);
  EXPECT_EQ(c.game_height, 180.0f);
  EXPECT_EQ(c.sprite_size, 16);
  EXPECT_EQ(printed, "");
}

TEST_F(ConfigTest, FieldConversions) {
  struct Case {
    const char* fields;
    std::function<bool(const config::Config&)> holds;
  };
  // Fractions are cut off: 2.9 gives icon 2 and 8.7 gives sprite size 8. Only nil and false are
  // false in Lua, so 0 and '' switch `pixel_perfect` on. 2^32 is one past the largest unsigned
  // 32-bit value and 2^31 one past the largest signed one, so neither is taken. A game size of 1
  // is kept but 0.5 is not.
  const Case cases[] = {
      {"name = 'Snake', game_id = 'com.x.snake'", [](auto& c) { return c.name == "Snake" && c.game_id == "com.x.snake"; }},
      {"name = 7, game_id = 1.5", [](auto& c) { return c.name == "7" && c.game_id == "1.5"; }},
      {"name = {}, game_id = true", [](auto& c) { return !c.name && !c.game_id; }},
      {"pixel_perfect = 0", [](auto& c) { return c.pixel_perfect; }},
      {"pixel_perfect = ''", [](auto& c) { return c.pixel_perfect; }},
      {"pixel_perfect = false", [](auto& c) { return !c.pixel_perfect; }},
      {"icon = 2.9", [](auto& c) { return c.icon == 2u; }},
      {"icon = '12'", [](auto& c) { return c.icon == 12u; }},
      {"icon = -1", [](auto& c) { return !c.icon; }},
      {"icon = 2^32", [](auto& c) { return !c.icon; }},
      {"icon = 'one'", [](auto& c) { return !c.icon; }},
      {"game_width = 0, game_height = 0.5", [](auto& c) { return c.game_width == 320.0f && c.game_height == 180.0f; }},
      {"game_width = 480.5, game_height = '270'", [](auto& c) { return c.game_width == 480.5f && c.game_height == 270.0f; }},
      {"game_width = 0/0, game_height = 'wide'", [](auto& c) { return c.game_width == 320.0f && c.game_height == 180.0f; }},
      {"game_width = 1, game_height = 1e9", [](auto& c) { return c.game_width == 1.0f && c.game_height == 1e9f; }},
      // Beyond a 32-bit float's range: not convertible, so the default.
      {"game_width = 1e39, game_height = -1e39", [](auto& c) { return c.game_width == 320.0f && c.game_height == 180.0f; }},
      {"game_width = math.huge, game_height = 1/0", [](auto& c) { return c.game_width == 320.0f && c.game_height == 180.0f; }},
      {"game_width = 3.4e38, game_height = -math.huge", [](auto& c) { return c.game_width == 3.4e38f && c.game_height == 180.0f; }},
      {"sprite_size = -8", [](auto& c) { return c.sprite_size == 16; }},
      {"sprite_size = 8.7", [](auto& c) { return c.sprite_size == 8; }},
      {"sprite_size = 2^31", [](auto& c) { return c.sprite_size == 16; }},
  };
  for (const Case& k : cases) {
    // `read` refreshes `printed`, so this has to run before the check below.
    EXPECT_TRUE(k.holds(read(k.fields))) << k.fields;
    EXPECT_EQ(printed, "") << k.fields;
  }
}

TEST_F(ConfigTest, FieldLookupsHonourMetamethods) {
  // The returned table is empty, so 8 can only come through `__index`; a raw lookup would give the
  // default 16.
  ok("function _config() return setmetatable({}, {__index = function(_, k) if k == 'sprite_size' then return 8 end end}) end");
  EXPECT_EQ(config::Config::read_from_lua(L, nullptr).sprite_size, 8);
}

TEST_F(ConfigTest, FailuresAreReportedAndGiveDefaults) {
  struct Case {
    const char* script;
    std::string slot;  // "" when nothing is reported
  };
  const Case cases[] = {
      {"_config = 5", ""},
      {"_config = nil", ""},
      {"function _config() end", "_config: error converting Lua nil to table"},
      {"function _config() return 'x' end", "_config: error converting Lua string to table"},
      {"function _config() error('bad config') end", "_config: runtime error: [string \"t\"]:1: bad config\nstack traceback:"},
  };
  for (const Case& k : cases) {
    // The seeded text tells an untouched slot from a cleared one when `_config` is not a function.
    slot = "earlier error";
    ok(k.script);
    ::testing::internal::CaptureStderr();
    config::Config c = config::Config::read_from_lua(L, &slot);
    printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.game_width, 320.0f);
    if (k.slot.empty()) {
      EXPECT_EQ(printed, "") << k.script;
      EXPECT_EQ(slot, "earlier error") << k.script;
    } else {
      ASSERT_TRUE(slot) << k.script;
      // Only the start is compared, because a runtime error goes on with its traceback.
      EXPECT_EQ(slot->substr(0, k.slot.size()), k.slot) << k.script;
      EXPECT_EQ(printed, "[pomki] " + *slot + "\n") << k.script;
    }
  }
  // Failing conversions too must leave nothing on the stack.
  EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace

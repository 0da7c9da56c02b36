/*
 * Runs the input functions as a game script sees them, through a Lua state, and checks their
 * answers, their error messages and the cursor request they leave behind. The fixture registers
 * the functions once with a shared InputState and a shared CursorRequest. A test then fills a
 * DeviceState by hand, samples it into that InputState and evaluates Lua expressions, whose
 * results come back as strings. For the cursor the flow runs the other way: scripts write the
 * request and the test takes it.
 */
#include "input/input_lua.hpp"

#include <raylib.h>

#include "support/lua_fixture.hpp"

using ::testing::HasSubstr;

namespace {

// Owns the snapshot and the cursor request that the Lua functions share. Tests replace the
// contents of *state and leave the pointer alone, so functions registered in SetUp see each new
// frame without being registered again.
class InputLua : public lua_fixture::LuaTest {
 protected:
  void SetUp() override {
    // The base SetUp has to run first, because the registration below needs its Lua state L.
    LuaTest::SetUp();
    ASSERT_TRUE(input::register_input_api(L, state, cursor));
  }

  // A frame in which BTN1 (Z), key A, the right mouse button and the cursor at (160, 90) are down.
  void sample_frame(const keymap::Keymap& keymap = {}) {
    input_device::DeviceState d;
    // Z is both down and pressed, while A is only down. That difference lets the tests tell held
    // from pressed: BTN1 answers true to both, LEFT only to held.
    d.keys_down[KEY_Z] = d.keys_pressed[KEY_Z] = true;
    d.keys_down[KEY_A] = true;
    d.mouse_down[1] = true;
    d.window_w = 1280;
    d.window_h = 720;
    // The window is four times the 320x180 screen, so 641 / 4 = 160.25 and 363 / 4 = 90.75.
    // Scripts get the whole numbers 160 and 90, rounded down.
    d.mouse_x = 641;
    d.mouse_y = 363;
    *state = input::InputState::sample(d, false, keymap, false, std::nullopt, 320, 180);
  }

  std::shared_ptr<input::InputState> state = std::make_shared<input::InputState>();
  std::shared_ptr<input::CursorRequest> cursor = std::make_shared<input::CursorRequest>();
};

}  // namespace

TEST_F(InputLua, QueriesAnswerFromTheSharedSnapshot) {
  // Before the first sample the shared snapshot is empty, and a query answers false instead of
  // raising.
  EXPECT_EQ(eval("input.held(input.BTN1)"), "false");
  sample_frame();
  struct Case {
    const char* expr;
    const char* value;
  } cases[] = {
      {"input.held(input.BTN1)", "true"},
      {"input.pressed(input.BTN1)", "true"},
      {"input.released(input.BTN1)", "false"},
      {"input.held(input.LEFT)", "true"},     // A
      {"input.pressed(input.LEFT)", "false"},
      {"input.held(5.9)", "true"},            // fractions truncate toward zero
      {"input.held(0)", "false"},
      {"input.pressed(8)", "false"},
      {"input.mapping_for(input.BTN2)", "X"},
      {"input.mapping_for(9)", "nil"},
      {"input.last_source()", "keyboard"},
      {"input.last_source() == input.SOURCE_KEYBOARD", "true"},
      {"select('#', input.mouse())", "2"},
      {"math.type((input.mouse()))", "integer"},
      {"table.concat({input.mouse()}, ',')", "160,90"},
      {"input.mouse_held(input.MOUSE_RIGHT)", "true"},
      {"input.mouse_held(input.MOUSE_LEFT)", "false"},
      {"input.mouse_held(2)", "false"},
      {"input.mouse_pressed(1)", "false"},
      {"input.key_held(input.KEY_Z)", "true"},
      {"input.key_pressed(input.KEY_A)", "false"},
      {"input.key_held(277)", "false"},
      {"input.key_released(input.KEY_Z)", "false"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.expr), c.value) << c.expr;
}

TEST_F(InputLua, TextAndWheelAnswerFromTheSnapshot) {
  // An unsampled snapshot gives empty text and a wheel of two zeros. They print as 0.0 because the
  // wheel values are floats in Lua.
  EXPECT_EQ(eval("input.text()"), "");
  EXPECT_EQ(eval("table.concat({input.wheel()}, ',')"), "0.0,0.0");
  input_device::DeviceState d;
  // The middle character is above ASCII and takes two bytes in UTF-8. The text is thus four bytes
  // long, yet utf8.len counts three characters.
  d.typed = {'n', 0xE9, 'e'};
  d.wheel = {0, -2};
  *state = input::InputState::sample(d, false, {}, false, std::nullopt, 320, 180);
  // The literal is split before the last letter because e is a hex digit and would otherwise be
  // read as part of the \xA9 escape.
  EXPECT_EQ(eval("input.text()"), "n\xC3\xA9" "e");
  EXPECT_EQ(eval("utf8.len(input.text())"), "3");
  EXPECT_EQ(eval("table.concat({input.wheel()}, ',')"), "0.0,-2.0");
}

// Player n reads pad slot n - 1, so the pad in slot 2 belongs to player 3. Without a player, or
// with nil, a query covers everybody; a player number past 4 answers false and does not raise.
TEST_F(InputLua, PlayersAxesAndPadsAnswerFromTheSnapshot) {
  EXPECT_EQ(eval("#input.pads()"), "0");
  input_device::DeviceState d;
  d.keys_down[KEY_X] = true;                    // player 1: BTN2
  d.pads[0].available = true;                    // nameless pad
  d.pads[2].available = true;
  d.pads[2].name = "DualSense Wireless Controller";
  d.pads[2].down[7] = d.pads[2].pressed[7] = true;  // player 3: BTN1
  // Axes 0 and 1 are the left stick, 2 and 3 the right one, 4 and 5 the triggers. The first 0.3 of
  // travel is dead and the rest is stretched to full range: -0.65 becomes -(0.65 - 0.3) / 0.7 =
  // -0.5.
  d.pads[2].axes = {-0.65f, 1, 0, 0, 1, 0};
  *state = input::InputState::sample(d, false, {}, false, std::nullopt, 320, 180);
  struct Case {
    const char* expr;
    const char* value;
  } cases[] = {
      {"input.held(input.BTN1)", "true"},
      {"input.held(input.BTN1, nil)", "true"},
      {"input.held(input.BTN1, 3)", "true"},
      {"input.pressed(input.BTN1, 3)", "true"},
      {"input.held(input.BTN1, 1)", "false"},
      {"input.held(input.BTN2, 1)", "true"},
      {"input.held(input.BTN2, 3)", "false"},
      {"input.released(input.BTN1, 3)", "false"},
      {"input.held(input.BTN1, 5)", "false"},
      {"input.held(input.BTN1, '3')", "true"},
      {"string.format('%.3f,%.3f', input.axis(input.STICK_LEFT, 3))", "-0.500,1.000"},
      {"string.format('%.3f,%.3f', input.axis(input.STICK_LEFT))", "-0.500,1.000"},
      {"string.format('%.3f,%.3f', input.axis(input.TRIGGERS, 3))", "1.000,0.000"},
      {"string.format('%.3f,%.3f', input.axis(input.STICK_RIGHT, 3))", "0.000,0.000"},
      {"string.format('%.3f,%.3f', input.axis('left', 1))", "0.000,0.000"},
      {"string.format('%.3f,%.3f', input.axis('left', 2))", "0.000,0.000"},
      {"math.type((input.axis('left')))", "float"},
      {"input.STICK_LEFT .. input.STICK_RIGHT .. input.TRIGGERS", "leftrighttriggers"},
      {"#input.pads()", "2"},
      {"input.pads()[1].player .. ' ' .. tostring(input.pads()[1].name) .. ' ' .. input.pads()[1].family",
       "1 nil Xbox"},
      {"input.pads()[2].player .. ' ' .. input.pads()[2].name .. ' ' .. input.pads()[2].family",
       "3 DualSense Wireless Controller PlayStation"},
      {"input.pads() ~= input.pads()", "true"},  // a fresh list each call: the game may keep or change it
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.expr), c.value) << c.expr;
}

TEST_F(InputLua, RawKeysIgnoreRemappingButActionsFollowIt) {
  keymap::Keymap km;
  // A is a default key of LEFT. Once BTN1 takes it, holding A fires BTN1 and no longer LEFT, but
  // the raw key query still sees A.
  km.overrides[input::ACTION_BTN1 - 1] = KEY_A;
  sample_frame(km);
  EXPECT_EQ(eval("input.key_held(input.KEY_A)"), "true");
  EXPECT_EQ(eval("input.held(input.LEFT)"), "false");
  EXPECT_EQ(eval("input.held(input.BTN1)"), "true");
  EXPECT_EQ(eval("input.mapping_for(input.BTN1)"), "A");
}

TEST_F(InputLua, BadArgumentsRaise) {
  // Every query of an action, a mouse button or a key takes one unsigned number.
  int queries = 0;
  // Goes through the declared functions instead of a fixed list, so a new query whose first
  // parameter is named action, button or key is checked without touching this test.
  for (const api::Declaration& d : input::lua_functions()) {
    // With a single parameter there is no comma; find then returns npos and substr keeps the whole
    // string.
    const std::string_view first = d.params.substr(0, d.params.find(','));
    if (first != "action" && first != "button" && first != "key") continue;
    ++queries;
    const std::string f(d.name);
    const std::string name = "input." + f;
    // The two kinds of error quote the function name differently: a number out of range puts it in
    // backticks, a wrong type in single quotes.
    EXPECT_THAT(fails(name + "(-1)"), HasSubstr("bad argument #1 to `" + name + "`")) << f;
    EXPECT_THAT(fails(name + "(-1)"), HasSubstr("out of range")) << f;
    EXPECT_THAT(fails(name + "(2^40)"), HasSubstr("out of range")) << f;
    EXPECT_THAT(fails(name + "('1')"),
                HasSubstr("bad argument #1 to '" + name + "' (number expected, got string)"))
        << f;
  }
  // Guards the loop itself: if the parameter names changed and the filter matched nothing, the
  // checks above would pass without running.
  EXPECT_GE(queries, 10);
  EXPECT_THAT(fails("input.set_mouse_visible(nil)"),
              HasSubstr("bad argument #1 to 'input.set_mouse_visible' (boolean expected, got nil)"));
  EXPECT_THAT(fails("input.set_mouse_visible()"),
              HasSubstr("bad argument #1 to 'input.set_mouse_visible' (boolean expected, got nil)"));
  // The optional player is checked as strictly as the action, and the message has to name argument
  // 2.
  for (const char* f : {"input.held", "input.pressed", "input.released"}) {
    EXPECT_THAT(fails(std::string(f) + "(1, -1)"), HasSubstr("bad argument #2 to `" + std::string(f) + "`")) << f;
    EXPECT_THAT(fails(std::string(f) + "(1, {})"), HasSubstr("bad argument #2")) << f;
  }
  EXPECT_THAT(fails("input.axis('up')"),
              HasSubstr("bad argument #1 to `input.axis`: unknown stick 'up' (input.STICK_LEFT, input.STICK_RIGHT "
                        "or input.TRIGGERS)"));
  EXPECT_THAT(fails("input.axis(nil)"),
              HasSubstr("bad argument #1 to 'input.axis' (string expected, got nil)"));
  EXPECT_THAT(fails("input.axis(input.STICK_LEFT, -2)"), HasSubstr("out of range"));
  // Undeclared parameters are not checked.
  ok("assert(input.last_source(42) == 'keyboard')");
}

TEST_F(InputLua, MouseVisibilityReadsBackAndLeavesOneRequest) {
  EXPECT_EQ(eval("input.mouse_visible()"), "true");
  // Visibility goes from true to false, is toggled back to true and ends at false. Each read sees
  // the latest write within the same script, before anything has been taken.
  ok("input.set_mouse_visible(false)\nassert(input.mouse_visible() == false)\n"
     "input.set_mouse_visible(not input.mouse_visible())\ninput.set_mouse_visible(false)");
  EXPECT_EQ(eval("input.mouse_visible()"), "false");
  EXPECT_EQ(cursor->take(), false);  // the last request of the frame wins
  EXPECT_EQ(cursor->take(), std::nullopt);
  // Taking the request clears the request but not the visibility that scripts read back.
  EXPECT_EQ(eval("input.mouse_visible()"), "false");
}

TEST_F(InputLua, EveryRawKeyIsPublishedUnderItsName) {
  // Reads every entry of KEY_CONSTANTS through Lua, so a key added to the table without being
  // published fails here.
  for (const auto& k : input::KEY_CONSTANTS)
    EXPECT_EQ(eval(std::string("input.") + k.name), std::to_string(k.code)) << k.name;
}

#include "input/input_lua.hpp"

#include <raylib.h>

#include "support/lua_fixture.hpp"

using ::testing::HasSubstr;

namespace {

class InputLua : public lua_fixture::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    ASSERT_TRUE(input::register_input_api(L, state, cursor));
  }

  // A frame in which BTN1 (Z), key A, the right mouse button and the cursor at (160, 90) are down.
  void sample_frame(const keymap::Keymap& keymap = {}) {
    input_device::DeviceState d;
    d.keys_down[KEY_Z] = d.keys_pressed[KEY_Z] = true;
    d.keys_down[KEY_A] = true;
    d.mouse_down[1] = true;
    d.window_w = 1280;
    d.window_h = 720;
    d.mouse_x = 641;
    d.mouse_y = 363;
    *state = input::InputState::sample(d, false, keymap, false, std::nullopt, 320, 180);
  }

  std::shared_ptr<input::InputState> state = std::make_shared<input::InputState>();
  std::shared_ptr<input::CursorRequest> cursor = std::make_shared<input::CursorRequest>();
};

}  // namespace

TEST_F(InputLua, QueriesAnswerFromTheSharedSnapshot) {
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
  EXPECT_EQ(eval("input.text()"), "");
  EXPECT_EQ(eval("table.concat({input.wheel()}, ',')"), "0.0,0.0");
  input_device::DeviceState d;
  d.typed = {'n', 0xE9, 'e'};
  d.wheel = {0, -2};
  *state = input::InputState::sample(d, false, {}, false, std::nullopt, 320, 180);
  EXPECT_EQ(eval("input.text()"), "n\xC3\xA9" "e");
  EXPECT_EQ(eval("utf8.len(input.text())"), "3");
  EXPECT_EQ(eval("table.concat({input.wheel()}, ',')"), "0.0,-2.0");
}

TEST_F(InputLua, RawKeysIgnoreRemappingButActionsFollowIt) {
  keymap::Keymap km;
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
  for (const api::Declaration& d : input::lua_functions()) {
    if (d.params != "action" && d.params != "button" && d.params != "key") continue;
    ++queries;
    const std::string f(d.name);
    const std::string name = "input." + f;
    EXPECT_THAT(fails(name + "(-1)"), HasSubstr("bad argument #1 to `" + name + "`")) << f;
    EXPECT_THAT(fails(name + "(-1)"), HasSubstr("out of range")) << f;
    EXPECT_THAT(fails(name + "(2^40)"), HasSubstr("out of range")) << f;
    EXPECT_THAT(fails(name + "('1')"),
                HasSubstr("bad argument #1 to '" + name + "' (number expected, got string)"))
        << f;
  }
  EXPECT_GE(queries, 10);
  EXPECT_THAT(fails("input.set_mouse_visible(nil)"),
              HasSubstr("bad argument #1 to 'input.set_mouse_visible' (boolean expected, got nil)"));
  EXPECT_THAT(fails("input.set_mouse_visible()"),
              HasSubstr("bad argument #1 to 'input.set_mouse_visible' (boolean expected, got nil)"));
  // Undeclared parameters are not checked.
  ok("assert(input.last_source(42) == 'keyboard')");
}

TEST_F(InputLua, MouseVisibilityReadsBackAndLeavesOneRequest) {
  EXPECT_EQ(eval("input.mouse_visible()"), "true");
  ok("input.set_mouse_visible(false)\nassert(input.mouse_visible() == false)\n"
     "input.set_mouse_visible(not input.mouse_visible())\ninput.set_mouse_visible(false)");
  EXPECT_EQ(eval("input.mouse_visible()"), "false");
  EXPECT_EQ(cursor->take(), false);  // the last request of the frame wins
  EXPECT_EQ(cursor->take(), std::nullopt);
  EXPECT_EQ(eval("input.mouse_visible()"), "false");
}

TEST_F(InputLua, EveryRawKeyIsPublishedUnderItsName) {
  for (const auto& k : input::KEY_CONSTANTS)
    EXPECT_EQ(eval(std::string("input.") + k.name), std::to_string(k.code)) << k.name;
}

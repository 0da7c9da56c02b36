// The touch pad: finger events between frames in, one frame of action flags
// out; and that frame read by the actions and the pause menu like a key.
#include "input/touch_pad.hpp"

#include <gtest/gtest.h>

#include "input/input.hpp"
#include "pause/pause_menu.hpp"

namespace {

// Action n is bit n - 1: LEFT, action 1, is 1 and BTN1, action 5, is 16.
constexpr std::uint8_t bit(int action) { return static_cast<std::uint8_t>(1u << (action - 1)); }

// advance() turns the events since the last frame into current(). There down lasts as long as the
// finger, while pressed and released mark a change for one frame.
TEST(TouchPad, PressesHoldsAndReleasesAcrossFrames) {
  touch_pad::TouchPad pad;
  pad.press(input::ACTION_LEFT);
  pad.advance();
  EXPECT_EQ(pad.current().down, bit(input::ACTION_LEFT));
  EXPECT_EQ(pad.current().pressed, bit(input::ACTION_LEFT));
  EXPECT_EQ(pad.current().released, 0);

  pad.press(input::ACTION_BTN1);  // a second finger while the first holds
  pad.advance();
  EXPECT_EQ(pad.current().down, bit(input::ACTION_LEFT) | bit(input::ACTION_BTN1));
  EXPECT_EQ(pad.current().pressed, bit(input::ACTION_BTN1));

  pad.release(input::ACTION_LEFT);
  pad.advance();
  EXPECT_EQ(pad.current().down, bit(input::ACTION_BTN1));
  EXPECT_EQ(pad.current().released, bit(input::ACTION_LEFT));

  // No events since the last frame: BTN1 stays down, but both change flags clear.
  pad.advance();
  EXPECT_EQ(pad.current().pressed, 0);
  EXPECT_EQ(pad.current().released, 0);
  pad.release_all();
  pad.advance();
  EXPECT_EQ(pad.current().down, 0);
  EXPECT_EQ(pad.current().released, bit(input::ACTION_BTN1));
}

// The finger is gone before a frame could see it. The action is still down for one frame and
// released in the next, so a quick tap is not lost.
TEST(TouchPad, ATapBetweenTwoFramesCountsOnce) {
  touch_pad::TouchPad pad;
  pad.press(input::ACTION_BTN2);
  pad.release(input::ACTION_BTN2);
  pad.tap_pause();
  pad.advance();
  EXPECT_EQ(pad.current().down, bit(input::ACTION_BTN2));
  EXPECT_EQ(pad.current().pressed, bit(input::ACTION_BTN2));
  EXPECT_TRUE(pad.current().pause);
  pad.advance();
  EXPECT_EQ(pad.current().down, 0);
  EXPECT_EQ(pad.current().released, bit(input::ACTION_BTN2));
  EXPECT_FALSE(pad.current().pause);
}

TEST(TouchPad, ASecondFingerOnAHeldControlIsNoNewPress) {
  touch_pad::TouchPad pad;
  pad.press(input::ACTION_UP);
  pad.advance();
  // The action was down already, so pressed stays 0 in the coming frame.
  pad.press(input::ACTION_UP);
  pad.advance();
  EXPECT_EQ(pad.current().down, bit(input::ACTION_UP));
  EXPECT_EQ(pad.current().pressed, 0);
}

TEST(TouchPad, NumbersOutsideTheActionsAreIgnored) {
  touch_pad::TouchPad pad;
  // 8 is the close case: its bit, 1 << 7, would still fit the 8-bit flags, so their width alone
  // does not keep it out.
  for (int n : {0, -1, 8, 99}) pad.press(n);
  pad.advance();
  EXPECT_EQ(pad.current().down, 0);
  EXPECT_EQ(pad.current().pressed, 0);
}

TEST(TouchPad, TheActionsReadItLikeKeysWhateverTheKeymap) {
  input_device::DeviceState dev;
  dev.touch.down = bit(input::ACTION_RIGHT) | bit(input::ACTION_BTN3);
  dev.touch.pressed = bit(input::ACTION_BTN3);
  dev.touch.released = bit(input::ACTION_DOWN);
  keymap::Keymap remapped;
  remapped.overrides[input::ACTION_RIGHT - 1] = 75;  // K only
  // No key is down in dev, so what the actions report can come from the touch flags alone, even
  // for RIGHT, whose default keys are replaced.
  const auto s = input::InputState::sample(dev, false, remapped, false, std::nullopt, 320, 180);
  EXPECT_TRUE(s.held(input::ACTION_RIGHT));
  EXPECT_TRUE(s.held(input::ACTION_BTN3));
  EXPECT_FALSE(s.held(input::ACTION_LEFT));
  EXPECT_TRUE(s.pressed(input::ACTION_BTN3));
  // RIGHT is down without a pressed flag: held, but not new in this frame.
  EXPECT_FALSE(s.pressed(input::ACTION_RIGHT));
  EXPECT_TRUE(s.released(input::ACTION_DOWN));
  EXPECT_TRUE(input::action_down(dev, remapped, input::ACTION_RIGHT));
  EXPECT_TRUE(input::action_pressed(dev, remapped, input::ACTION_BTN3));
}

TEST(TouchPad, ThePauseButtonOpensAndClosesTheMenu) {
  pause_menu::PauseMenu menu;
  const settings::Settings settings;
  const keymap::Keymap keymap;
  pause_menu::FrameInput tap;
  tap.dev.touch.pause = true;
  EXPECT_FALSE(menu.update(tap, settings, keymap, 1.0f / 60));
  EXPECT_TRUE(menu.open);
  // The same input again counts as a second tap, because the pause flag stands for a tap in that
  // frame and not for a finger held.
  const auto a = menu.update(tap, settings, keymap, 1.0f / 60);
  EXPECT_TRUE(a && std::holds_alternative<pause_menu::Resume>(*a));
  EXPECT_FALSE(menu.open);
}

}  // namespace

// The devices as raylib reports them in one frame: a plain snapshot that the
// input logic reads, so that logic can be fed scripted states in tests.
#pragma once

#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <vector>

#include "input/touch_pad.hpp"

namespace input_device {

// Highest raylib keyboard code (KEY_KB_MENU) plus one.
inline constexpr int KEY_CODE_COUNT = 349;
// raylib gamepad buttons 0 (unknown) to 17 (right thumb).
inline constexpr int BUTTON_COUNT = 18;
inline constexpr int PAD_COUNT = 4;
// Left stick x and y, right stick x and y, left and right trigger.
inline constexpr int AXIS_COUNT = 6;
inline constexpr int AXIS_LEFT_X = 0, AXIS_LEFT_Y = 1, AXIS_RIGHT_X = 2, AXIS_RIGHT_Y = 3;
inline constexpr int AXIS_LEFT_TRIGGER = 4, AXIS_RIGHT_TRIGGER = 5;

struct PadState {
  bool available = false;
  std::optional<std::string> name;  // none when unavailable or nameless
  std::bitset<BUTTON_COUNT> down, pressed, released;
  // Sticks -1..1 (negative is left/up); triggers 0 (let go) to 1 (fully in).
  std::array<float, AXIS_COUNT> axes{};
};

struct DeviceState {
  std::bitset<KEY_CODE_COUNT> keys_down, keys_pressed, keys_released;
  std::array<bool, 2> mouse_down{}, mouse_pressed{}, mouse_released{};  // left, right
  float mouse_x = 0, mouse_y = 0;  // cursor in window pixels (the same pixels as the window size)
  int window_w = 0, window_h = 0;
  std::array<PadState, PAD_COUNT> pads;
  touch_pad::Frame touch;  // the web page's on-screen pad
  std::array<float, 2> wheel{};  // wheel movement this frame: x, y (positive y rolls away from the player)
  std::vector<char32_t> typed;   // characters typed this frame, key repeats included, in order

  bool key_down(int code) const { return code >= 0 && code < KEY_CODE_COUNT && keys_down[code]; }
  bool key_pressed(int code) const { return code >= 0 && code < KEY_CODE_COUNT && keys_pressed[code]; }
  bool key_released(int code) const { return code >= 0 && code < KEY_CODE_COUNT && keys_released[code]; }
};

// Button tests that are false for numbers outside the button range.
inline bool button_down(const PadState& p, int b) { return b >= 0 && b < BUTTON_COUNT && p.down[b]; }
inline bool button_pressed(const PadState& p, int b) { return b >= 0 && b < BUTTON_COUNT && p.pressed[b]; }
inline bool button_released(const PadState& p, int b) { return b >= 0 && b < BUTTON_COUNT && p.released[b]; }

// Which of the four slots hold a pad and their names, nothing else. Needs an open window.
std::array<PadState, PAD_COUNT> read_pad_names();
// The four gamepad slots now, buttons and axes included. Needs an open window.
std::array<PadState, PAD_COUNT> read_pads();
// Keyboard, mouse, window size, gamepads and the touch pad's frame now,
// without the typed characters. Needs an open window.
DeviceState read();
// The characters typed since the last call (raylib keeps one queue per
// frame and hands each character out once). Needs an open window.
std::vector<char32_t> take_typed();

// Shows or hides the operating-system cursor.
void set_cursor_visible(bool visible);

}  // namespace input_device

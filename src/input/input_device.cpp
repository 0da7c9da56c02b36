#include "input/input_device.hpp"

#include <raylib.h>

#include "platform/web_page.hpp"

namespace input_device {

std::array<PadState, PAD_COUNT> read_pad_names() {
  std::array<PadState, PAD_COUNT> pads;
  for (int i = 0; i < PAD_COUNT; ++i) {
    PadState& p = pads[i];
    p.available = IsGamepadAvailable(i);
    if (!p.available) continue;
    // An empty name is as unreadable as a missing one.
    if (const char* name = GetGamepadName(i); name != nullptr && name[0] != '\0') p.name = name;
  }
  return pads;
}

std::array<PadState, PAD_COUNT> read_pads() {
  std::array<PadState, PAD_COUNT> pads = read_pad_names();
  for (int i = 0; i < PAD_COUNT; ++i) {
    PadState& p = pads[i];
    if (!p.available) continue;
    for (int b = 0; b < BUTTON_COUNT; ++b) {
      p.down[b] = IsGamepadButtonDown(i, b);
      p.pressed[b] = IsGamepadButtonPressed(i, b);
      p.released[b] = IsGamepadButtonReleased(i, b);
    }
    p.axes[AXIS_LEFT_X] = GetGamepadAxisMovement(i, GAMEPAD_AXIS_LEFT_X);
    p.axes[AXIS_LEFT_Y] = GetGamepadAxisMovement(i, GAMEPAD_AXIS_LEFT_Y);
    p.axes[AXIS_RIGHT_X] = GetGamepadAxisMovement(i, GAMEPAD_AXIS_RIGHT_X);
    p.axes[AXIS_RIGHT_Y] = GetGamepadAxisMovement(i, GAMEPAD_AXIS_RIGHT_Y);
    // raylib reports a trigger from -1 (let go) to 1 (fully in).
    p.axes[AXIS_LEFT_TRIGGER] = (GetGamepadAxisMovement(i, GAMEPAD_AXIS_LEFT_TRIGGER) + 1) / 2;
    p.axes[AXIS_RIGHT_TRIGGER] = (GetGamepadAxisMovement(i, GAMEPAD_AXIS_RIGHT_TRIGGER) + 1) / 2;
  }
  return pads;
}

DeviceState read() {
  DeviceState d;
  for (int k = 1; k < KEY_CODE_COUNT; ++k) {
    d.keys_down[k] = IsKeyDown(k);
    d.keys_pressed[k] = IsKeyPressed(k);
    d.keys_released[k] = IsKeyReleased(k);
  }
  for (int b = 0; b < 2; ++b) {
    d.mouse_down[b] = IsMouseButtonDown(b);
    d.mouse_pressed[b] = IsMouseButtonPressed(b);
    d.mouse_released[b] = IsMouseButtonReleased(b);
  }
  // The window is presented in render pixels; on high-DPI screens the cursor
  // comes in screen units, so bring it to the same pixels.
  d.window_w = GetRenderWidth();
  d.window_h = GetRenderHeight();
  const int screen_w = GetScreenWidth();
  const int screen_h = GetScreenHeight();
  const Vector2 m = GetMousePosition();
  d.mouse_x = screen_w > 0 ? m.x * static_cast<float>(d.window_w) / static_cast<float>(screen_w) : m.x;
  d.mouse_y = screen_h > 0 ? m.y * static_cast<float>(d.window_h) / static_cast<float>(screen_h) : m.y;
  // A browser reports the cursor in page pixels, and the page shows the
  // canvas at whatever size fits the screen.
  if constexpr (web_page::in_browser()) {
    const auto k = web_page::canvas_pixels_per_css_pixel();
    d.mouse_x *= k[0];
    d.mouse_y *= k[1];
  }
  const Vector2 wheel = GetMouseWheelMoveV();
  d.wheel = {wheel.x, wheel.y};
  d.pads = read_pads();
  d.touch = touch_pad::shared().current();
  return d;
}

std::vector<char32_t> take_typed() {
  std::vector<char32_t> typed;
  for (int c = GetCharPressed(); c > 0; c = GetCharPressed()) typed.push_back(static_cast<char32_t>(c));
  return typed;
}

void set_cursor_visible(bool visible) {
  if (visible) ShowCursor();
  else HideCursor();
}

}  // namespace input_device

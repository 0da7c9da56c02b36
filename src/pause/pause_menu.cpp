/*
 * Turns one frame's keys, pads and touch into menu state and at most one request for the caller.
 * While the menu is open, update handles the toggle first, then hands the frame to the current
 * view. Volumes and the keymap are read from the arguments and never changed here; new values
 * leave only inside a returned action. The input view starts a capture by copying the keymap and
 * zeroing the index, the two configuration views fill that copy over many frames, and
 * finish_capture sends it out.
 */
#include "pause/pause_menu.hpp"

#include <raylib.h>

#include <algorithm>
#include <cmath>

#include "input/input.hpp"
#include "pause/key_config.hpp"

namespace pause_menu {

namespace {

constexpr double VOLUME_STEP = 0.2;

bool any_pad_pressed(const input_device::DeviceState& dev, int button) {
  for (const auto& pad : dev.pads)
    if (pad.available && input_device::button_pressed(pad, button)) return true;
  return false;
}

bool start_pressed(const input_device::DeviceState& dev) { return any_pad_pressed(dev, GAMEPAD_START); }

bool capturing(View v) { return v == View::KeyConfig || v == View::ButtonConfig; }

}  // namespace

FrameInput read_frame_input() {
  FrameInput in;
  in.dev = input_device::read();
  // GetKeyPressed takes keys off raylib's queue and gives 0 once it is empty, so a second read in
  // the same frame would find none.
  for (int k = GetKeyPressed(); k != 0; k = GetKeyPressed()) in.pressed_keys.push_back(k);
  return in;
}

MenuInput read_inputs(const input_device::DeviceState& dev, const keymap::Keymap& keymap) {
  MenuInput m;
  m.up = input::action_pressed(dev, keymap, input::ACTION_UP);
  m.down = input::action_pressed(dev, keymap, input::ACTION_DOWN);
  m.left = input::action_pressed(dev, keymap, input::ACTION_LEFT);
  m.right = input::action_pressed(dev, keymap, input::ACTION_RIGHT);
  m.confirm = input::action_pressed(dev, keymap, input::ACTION_BTN1);
  m.back = input::action_pressed(dev, keymap, input::ACTION_BTN2);
  // Alt+Enter is the fullscreen hot key, not the menu's.
  const bool alt = dev.key_down(KEY_LEFT_ALT) || dev.key_down(KEY_RIGHT_ALT);
  m.toggle = dev.key_pressed(KEY_ESCAPE) || dev.key_pressed(KEY_P) ||
             (dev.key_pressed(KEY_ENTER) && !alt);
  if (start_pressed(dev) || dev.touch.pause) m.toggle = true;
  return m;
}

float volume_step(float current, bool up) {
  // Snapping before the step keeps float error from piling up over repeated steps. From 0.5, 2.5
  // rounds to 3, giving 0.6, so up asks for 0.8 and down for 0.4.
  const double snapped = std::round(static_cast<double>(current) * 5) / 5;
  return static_cast<float>(std::clamp(snapped + (up ? VOLUME_STEP : -VOLUME_STEP), 0.0, 1.0));
}

void PauseMenu::close() {
  open = false;
  capture.reset();
}

std::optional<PauseAction> PauseMenu::update(const FrameInput& in, const settings::Settings& settings,
                                             const keymap::Keymap& keymap, float dt) {
  MenuInput m = read_inputs(in.dev, keymap);
  // While keys or buttons are captured Enter is one more key that never binds
  // and P one that does: only Escape, Start and the touch pad's pause button leave.
  if (open && capturing(view) && !in.dev.key_pressed(KEY_ESCAPE) && !start_pressed(in.dev) && !in.dev.touch.pause)
    m.toggle = false;
  // Actions count from 1 and the array from 0. It has seven slots, so ACTION_COUNT must not exceed
  // 7. This runs while the menu is closed too.
  for (int a = 1; a <= input::ACTION_COUNT; ++a) held[a - 1] = input::action_down(in.dev, keymap, a);
  // Must be taken before anything below changes `open`: opened_now and closed_now compare the two
  // until the next update.
  was_open = open;
  time += dt;

  if (!open) {
    // The opening frame returns at once, otherwise the same press would reach the toggle switch
    // below and close the menu again.
    if (m.toggle) {
      open = true;
      view = View::Main;
      selected = 0;
      capture.reset();
    }
    return std::nullopt;
  }

  // A toggle goes back one level and ends the frame, so a key that is also bound to confirm does
  // not confirm here. In the clear-save view it therefore leaves without clearing.
  if (m.toggle) {
    switch (view) {
      case View::Main:
        close();
        return Resume{};
      case View::InputTest:
        view = View::Input;
        break;
      case View::KeyConfig:
      case View::ButtonConfig:
        view = View::Input;
        // The half-built keymap is dropped without being sent, so the bindings in use stay as they
        // were.
        capture.reset();
        break;
      case View::Input:
      case View::ClearSave:
        view = View::Main;
        break;
    }
    return std::nullopt;
  }

  switch (view) {
    case View::Main:
      return update_main(m, settings);
    case View::Input:
      if (m.back) {
        view = View::Main;
        break;
      }
      // Down wins when both are pressed.
      if (m.down) input_choice = (input_choice + 1) % INPUT_ROWS;
      else if (m.up) input_choice = (input_choice + INPUT_ROWS - 1) % INPUT_ROWS;
      if (m.confirm) {
        if (input_choice == INPUT_TEST) {
          view = View::InputTest;
        } else {
          capture_index = 0;
          // Starting from the current keymap means the half not being captured, keys or buttons,
          // goes back unchanged.
          capture = keymap;
          view = input_choice == INPUT_KEYS ? View::KeyConfig : View::ButtonConfig;
        }
      }
      break;
    case View::InputTest:
      // Back and confirm are inputs under test here: only the toggle leaves.
      break;
    case View::KeyConfig:
      return update_key_config(in);
    case View::ButtonConfig:
      return update_button_config(in);
    case View::ClearSave:
      if (m.back) {
        view = View::Main;
        break;
      }
      // Flips between 0 and 1, once even if both directions are pressed. Confirm in the same frame
      // sees the new choice.
      if (m.up || m.down) clear_choice = 1 - clear_choice;
      if (m.confirm) {
        view = View::Main;
        if (clear_choice == 1) return ClearSave{};
      }
      break;
  }
  return std::nullopt;
}

std::optional<PauseAction> PauseMenu::update_main(const MenuInput& m, const settings::Settings& settings) {
  if (m.back) {
    close();
    return Resume{};
  }
  const int rows = main_rows();
  // Adding rows - 1 avoids a negative remainder: with 8 rows, up from 0 gives 7 % 8 = 7. Up and
  // down together cancel out.
  if (m.up) selected = (selected + rows - 1) % rows;
  if (m.down) selected = (selected + 1) % rows;
  // On these three rows a direction returns first, so a confirm in the same frame is dropped.
  if (m.left || m.right) {
    // Right wins when both are pressed.
    if (selected == ROW_MUSIC) return MusicVolume{volume_step(settings.music_volume, m.right)};
    if (selected == ROW_SFX) return SfxVolume{volume_step(settings.sfx_volume, m.right)};
    if (selected == ROW_FULLSCREEN) return ToggleFullscreen{};
  }
  if (!m.confirm) return std::nullopt;
  switch (selected) {
    case ROW_CONTINUE:
      close();
      return Resume{};
    case ROW_FULLSCREEN:
      return ToggleFullscreen{};
    case ROW_INPUT:
      view = View::Input;
      input_choice = 0;
      return std::nullopt;
    case ROW_CLEAR_SAVE:
      view = View::ClearSave;
      // Each visit starts on No, so clearing takes a move as well as a confirm.
      clear_choice = 0;
      return std::nullopt;
    case ROW_RESET:
      close();
      return ResetGame{};
    case ROW_QUIT:
      return Quit{};
    case ROW_SCREENSHOT:
      close();
      return Screenshot{};
    default:  // the volume rows answer left and right only
      return std::nullopt;
  }
}

std::optional<PauseAction> PauseMenu::update_key_config(const FrameInput& in) {
  if (!capture) capture = keymap::Keymap{};
  // Delete and Backspace return before the queued keys are looked at, so neither is bound on the
  // frame it is pressed.
  if (in.dev.key_pressed(KEY_DELETE)) {
    view = View::InputTest;
    capture.reset();
    return Keymap{keymap::Keymap{}};
  }
  if (in.dev.key_pressed(KEY_BACKSPACE)) {
    key_config::undo({capture->overrides, capture_index});
    return std::nullopt;
  }
  const std::optional<int> key = key_config::candidate(in.pressed_keys);
  // At most one key is taken per frame. With no candidate, or a refused one, the capture waits on
  // the same action.
  if (!key || !key_config::bind({capture->overrides, capture_index}, *key)) return std::nullopt;
  return finish_capture();
}

// The same rules as for keys, on the pads: Select (or Backspace) steps back,
// Delete restores the default buttons and keeps the player's keys.
std::optional<PauseAction> PauseMenu::update_button_config(const FrameInput& in) {
  if (!capture) capture = keymap::Keymap{};
  if (in.dev.key_pressed(KEY_DELETE)) {
    keymap::Keymap defaults = *capture;
    defaults.buttons = {};
    view = View::InputTest;
    capture.reset();
    return Keymap{defaults};
  }
  // Select steps back before candidates are looked at, and update has already taken Start as the
  // toggle, so neither press reaches bind.
  if (in.dev.key_pressed(KEY_BACKSPACE) || any_pad_pressed(in.dev, GAMEPAD_SELECT)) {
    key_config::undo({capture->buttons, capture_index});
    return std::nullopt;
  }
  const std::optional<int> button = key_config::button_candidate(in.dev);
  if (!button || !key_config::bind({capture->buttons, capture_index}, *button)) return std::nullopt;
  return finish_capture();
}

std::optional<PauseAction> PauseMenu::finish_capture() {
  if (!key_config::complete(capture_index)) return std::nullopt;
  // The outer type is this namespace's action, wrapping a copy of the captured keymap. The copy
  // must come before the reset, which destroys the original.
  Keymap done{*capture};
  capture.reset();
  view = View::InputTest;
  return done;
}

}  // namespace pause_menu

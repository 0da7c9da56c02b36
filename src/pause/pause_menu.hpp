// The built-in pause menu: resume, volumes, fullscreen, an input test, keyboard
// remapping, clearing the save, reset and quit. The menu only answers requests
// (a PauseAction); the session does the work: files, audio and the window.
// Owned by the session; updated every frame, drawn while open.
#pragma once

#include <raylib.h>

#include <array>
#include <optional>
#include <variant>
#include <vector>

#include "input/gamepad.hpp"
#include "input/input_device.hpp"
#include "input/keymap.hpp"
#include "input/settings.hpp"

namespace pause_menu {

// What the menu asks of the session.
struct Resume {};
struct MusicVolume {
  float value;
};
struct SfxVolume {
  float value;
};
struct ToggleFullscreen {};
struct ResetGame {};
struct ClearSave {};
struct Keymap {
  keymap::Keymap keymap;
};
struct Quit {};
struct Screenshot {};  // taken of the next frame, without the menu

using PauseAction =
    std::variant<Resume, MusicVolume, SfxVolume, ToggleFullscreen, ResetGame, ClearSave, Keymap, Quit, Screenshot>;

enum class View { Main, Input, InputTest, KeyConfig, ButtonConfig, ClearSave };

// Rows of the main view, top to bottom.
inline constexpr int ROW_CONTINUE = 0;
inline constexpr int ROW_MUSIC = 1;
inline constexpr int ROW_SFX = 2;
inline constexpr int ROW_FULLSCREEN = 3;
inline constexpr int ROW_INPUT = 4;
inline constexpr int ROW_CLEAR_SAVE = 5;
inline constexpr int ROW_RESET = 6;
inline constexpr int ROW_QUIT = 7;
inline constexpr int MAIN_ROWS = 8;
// After Quit, only where the menu offers it (the browser build, which has no F8 on a phone).
inline constexpr int ROW_SCREENSHOT = 8;

// raylib's Start button (middle right).
inline constexpr int GAMEPAD_START = GAMEPAD_BUTTON_MIDDLE_RIGHT;
// raylib's Select / Back button (middle left): steps back in a button capture.
inline constexpr int GAMEPAD_SELECT = GAMEPAD_BUTTON_MIDDLE_LEFT;

// Rows of the input view.
inline constexpr int INPUT_TEST = 0;
inline constexpr int INPUT_KEYS = 1;
inline constexpr int INPUT_BUTTONS = 2;
inline constexpr int INPUT_ROWS = 3;

// The devices of one frame as the menu reads them: the snapshot the actions
// are tested on, and the keys raylib queued as pressed, in order.
struct FrameInput {
  input_device::DeviceState dev;
  std::vector<int> pressed_keys;
};

// The devices now, the pressed-key queue drained. Needs an open window.
FrameInput read_frame_input();

// The menu's own reading of a frame.
struct MenuInput {
  bool up = false, down = false, left = false, right = false, confirm = false, back = false;
  bool toggle = false;
};

// Directions, confirm and back follow the player's keymap and every pad;
// toggle is Escape, P, Enter without Alt, Start on any pad, or the touch pad's pause button.
MenuInput read_inputs(const input_device::DeviceState& dev, const keymap::Keymap& keymap);

// The value a volume step asks for: the current value snapped to the nearest
// fifth (halves away from zero), one fifth up or down, within 0..1.
float volume_step(float current, bool up);

struct PauseMenu {
  bool open = false;
  bool was_open = false;  // `open` when the latest update began
  View view = View::Main;
  int selected = 0;      // main view row
  int input_choice = 0;  // INPUT_TEST, INPUT_KEYS or INPUT_BUTTONS
  int clear_choice = 0;  // 0 No, 1 Yes
  float time = 0;        // frame times summed; bobs the marker
  std::array<bool, 7> held{};
  int capture_index = 0;                  // next action to bind
  std::optional<keymap::Keymap> capture;  // the keymap being built in the key or button configuration
  bool screenshot_row = false;            // the main view ends with "Screenshot"

  // Rows of the main view: MAIN_ROWS, one more with the screenshot row.
  int main_rows() const { return screenshot_row ? MAIN_ROWS + 1 : MAIN_ROWS; }

  // One frame, open or not. `keymap` is the session's; `dt` in seconds.
  std::optional<PauseAction> update(const FrameInput& in, const settings::Settings& settings,
                                    const keymap::Keymap& keymap, float dt);

  // The current view over the whole render target (w by h game pixels), in
  // the built-in font. Call inside the target's texture mode, after the world.
  void draw(const Font& font, const settings::Settings& settings, const keymap::Keymap& keymap,
            gamepad::GamepadFamily family, int w, int h) const;

  bool opened_now() const { return open && !was_open; }
  bool closed_now() const { return !open && was_open; }

 private:
  std::optional<PauseAction> update_main(const MenuInput& in, const settings::Settings& settings);
  std::optional<PauseAction> update_key_config(const FrameInput& in);
  std::optional<PauseAction> update_button_config(const FrameInput& in);
  // The capture is complete: its keymap goes to the session, the input test shows.
  std::optional<PauseAction> finish_capture();
  void close();
};

}  // namespace pause_menu

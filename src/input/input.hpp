// Input sampling: keyboard, mouse and up to four gamepads turned, once per
// frame, into the seven actions, the raw keys and the mouse in game pixels.
// Everything the scripts and the pause menu ask within a frame is answered
// from the one InputState value of that frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "input/gamepad.hpp"
#include "input/input_device.hpp"
#include "input/keymap.hpp"

namespace input {

// The 80 raw keys scripts can query, in bit order: Lua name and raylib code.
// Every key the keymap file can store is one, and each has a label in
// KEY_LABELS. input::install_tables publishes each row as a field of the
// `input` table; new rows go at the end, so bit positions stay.
struct KeyConstant {
  const char* name;
  int code;
};
extern const std::array<KeyConstant, 80> KEY_CONSTANTS;

// Actions as the scripts number them; in every set of action flags action n is bit n-1.
inline constexpr int ACTION_LEFT = 1;
inline constexpr int ACTION_RIGHT = 2;
inline constexpr int ACTION_UP = 3;
inline constexpr int ACTION_DOWN = 4;
inline constexpr int ACTION_BTN1 = 5;
inline constexpr int ACTION_BTN2 = 6;
inline constexpr int ACTION_BTN3 = 7;
inline constexpr int ACTION_COUNT = 7;

constexpr bool is_action(long long n) { return n >= 1 && n <= ACTION_COUNT; }
// "LEFT" ... "BTN3"; nullptr for a number that is not an action.
const char* action_name(int action);

// Players as the scripts number them: player n plays the pad in slot n-1,
// and player 1 also has the keyboard and the web page's touch pad.
inline constexpr int PLAYER_COUNT = input_device::PAD_COUNT;
constexpr bool is_player(long long n) { return n >= 1 && n <= PLAYER_COUNT; }

// The pairs of axes input.axis reads: a stick's x and y, or the left and right trigger.
enum class Stick { left, right, triggers };
struct StickConstant {
  const char* name;   // the `input` field: "STICK_LEFT"
  const char* value;  // what it holds and input.axis takes: "left"
  Stick stick;
};
inline constexpr std::array<StickConstant, 3> STICK_CONSTANTS = {{
    {"STICK_LEFT", "left", Stick::left},
    {"STICK_RIGHT", "right", Stick::right},
    {"TRIGGERS", "triggers", Stick::triggers},
}};
std::optional<Stick> stick_named(std::string_view value);

// Strictly past this tilt a stick direction holds its action.
inline constexpr float STICK_THRESHOLD = 0.3f;
// An axis as a game reads it: 0 up to the tilt at which a stick direction
// holds its action, then rising evenly to 1 (-1) at the end of its travel.
float dead_zone(float v);

// One left-stick direction: axis 0 horizontal, 1 vertical; direction -1 or +1.
struct StickAxis {
  int axis;
  int direction;
};

// One or two raylib gamepad buttons, in binding order.
// The default bindings of one action.
struct ActionBinding {
  std::array<int, 2> keys;  // raylib key codes
  keymap::CodeList buttons;
  std::optional<StickAxis> stick;
};

inline constexpr std::array<ActionBinding, ACTION_COUNT> BINDINGS = {{
    {{263, 65}, {{4}, 1}, StickAxis{0, -1}},    // LEFT: Left arrow, A; d-pad left
    {{262, 68}, {{2}, 1}, StickAxis{0, +1}},    // RIGHT: Right arrow, D; d-pad right
    {{265, 87}, {{1}, 1}, StickAxis{1, -1}},    // UP: Up arrow, W; d-pad up
    {{264, 83}, {{3}, 1}, StickAxis{1, +1}},    // DOWN: Down arrow, S; d-pad down
    {{90, 74}, {{7, 9}, 2}, std::nullopt},      // BTN1: Z, J; south, left shoulder
    {{88, 75}, {{6, 11}, 2}, std::nullopt},     // BTN2: X, K; east, right shoulder
    {{67, 76}, {{5, 8}, 2}, std::nullopt},      // BTN3: C, L; north, west
}};

// Nintendo pads have their south and east buttons the other way round.
inline constexpr keymap::CodeList NINTENDO_BTN1_BUTTONS = {{6, 9}, 2};
inline constexpr keymap::CodeList NINTENDO_BTN2_BUTTONS = {{7, 11}, 2};

// The gamepad buttons of an action on a pad of this family; empty for a non-action.
keymap::CodeList action_buttons(int action, gamepad::GamepadFamily family);
// The buttons that fire `action` on a pad of this family: the player's own
// button alone, or else those of its default buttons that no action took as
// its own. Empty for a non-action.
keymap::CodeList effective_buttons(const keymap::Keymap& keymap, int action, gamepad::GamepadFamily family);

// Bit position of the first row with this code; none when the code is not in the table.
std::optional<int> key_constant_index(long long code);

// A set of KEY_CONSTANTS positions.
struct KeyBits {
  std::array<std::uint64_t, 2> words{};
  bool test(int i) const { return i >= 0 && i < 128 && ((words[i / 64] >> (i % 64)) & 1u) != 0; }
  void set(int i) { words[i / 64] |= std::uint64_t{1} << (i % 64); }
};

// Where the cursor lands in the game image, matching the letterboxed
// presentation of the render target: outside 0..w-1 / 0..h-1 over the bars.
std::array<std::int32_t, 2> window_to_game(float mx, float my, int window_w, int window_h, int game_w,
                                           int game_h, bool pixel_perfect);

// The per-action tests, on a device snapshot with the player's keymap; false for a non-action.
bool action_down(const input_device::DeviceState& dev, const keymap::Keymap& keymap, int action);
bool action_pressed(const input_device::DeviceState& dev, const keymap::Keymap& keymap, int action);

// A connected pad as InputState keeps it for the scripts.
struct PadReading {
  bool available = false;
  std::optional<std::string> name;
  gamepad::GamepadFamily family;
  std::array<float, input_device::AXIS_COUNT> axes{};  // after the dead zone
};

struct InputState {
  input::KeyBits keys_down, keys_pressed, keys_released;
  std::array<std::optional<std::string>, input::ACTION_COUNT> mapping;
  std::uint8_t actions_down = 0, actions_pressed = 0, actions_released = 0;
  std::array<std::int32_t, 2> mouse{};
  std::optional<int> active_gamepad;
  gamepad::GamepadFamily family;
  std::array<bool, 2> mouse_down{}, mouse_pressed{}, mouse_released{};
  bool last_source_gamepad = false;
  std::string text;              // UTF-8: the characters typed this frame, key repeats included
  std::array<float, 2> wheel{};  // mouse wheel movement this frame: x, y
  // The actions of each player alone (bit n-1 is action n), and each pad slot.
  std::array<std::uint8_t, PLAYER_COUNT> player_down{}, player_pressed{}, player_released{};
  std::array<PadReading, input_device::PAD_COUNT> pads;

  // One frame's state from a device snapshot. The previous source and pad
  // are the only things carried over; pass false and none the first time.
  static InputState sample(const input_device::DeviceState& dev, bool pixel_perfect, const keymap::Keymap& keymap,
                           bool last_source_gamepad, std::optional<int> active_gamepad, int game_width,
                           int game_height);
  // The same on the devices as raylib reports them now, taking the frame's
  // typed characters. Needs an open window.
  static InputState sample(bool pixel_perfect, const keymap::Keymap& keymap, bool last_source_gamepad,
                           std::optional<int> active_gamepad, int game_width, int game_height);

  // What the script-facing queries answer; false (or none) for values out of range.
  bool held(long long action) const;
  bool pressed(long long action) const;
  bool released(long long action) const;
  // The same for one player; false for a player outside 1-4.
  bool held(long long action, long long player) const;
  bool pressed(long long action, long long player) const;
  bool released(long long action, long long player) const;
  // One player's pair of axes (0, 0 when that pad is missing or the player
  // is outside 1-4); without a player, each axis as the pad tilted furthest
  // along it reads it.
  std::array<float, 2> axis(Stick stick, std::optional<long long> player) const;
  std::optional<std::string> mapping_for(long long action) const;
  const char* last_source() const { return last_source_gamepad ? "gamepad" : "keyboard"; }
  bool mouse_button_held(long long button) const;
  bool mouse_button_pressed(long long button) const;
  bool mouse_button_released(long long button) const;
  bool key_held(long long code) const;
  bool key_pressed(long long code) const;
  bool key_released(long long code) const;
};

// The cursor visibility a script asked for, shared between input.set_mouse_visible
// and the session, which applies a pending request to the real cursor once per frame.
struct CursorRequest {
  bool visible = true;         // what input.mouse_visible() reads back
  std::optional<bool> pending; // show (true) or hide (false), not yet applied

  void set_visible(bool v) {
    visible = v;
    pending = v;
  }
  // The pending request, cleared.
  std::optional<bool> take() { return std::exchange(pending, std::nullopt); }
  // Applies a pending request to the operating-system cursor. Needs an open window.
  void apply();
};

}  // namespace input

/*
 * Turns one reading of the keyboard, touch pad, gamepads and mouse into an InputState, which then
 * answers queries without going back to the devices. sample tests each action over all devices and
 * again per player, keeps the results as bits, and then settles the input source, the label
 * family, the key bits, the mouse position and the text. Each pad's family is worked out once and
 * passed down, since it decides which buttons an action has. The queries at the end check their
 * numbers before indexing, so an unknown action, player, button or key reads as false.
 */
#include "input/input.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/utf8.hpp"
#include "gfx/placement.hpp"

namespace input {

// A key's position in this table is also its bit number in the key sets: sample sets bit i for
// entry i, and test_key finds the same i through key_constant_index. A key that is not listed here
// cannot be queried by code.
const std::array<KeyConstant, 80> KEY_CONSTANTS = {{
    {"KEY_A", 65},         {"KEY_B", 66},         {"KEY_C", 67},          {"KEY_D", 68},
    {"KEY_E", 69},         {"KEY_F", 70},         {"KEY_G", 71},          {"KEY_H", 72},
    {"KEY_I", 73},         {"KEY_J", 74},         {"KEY_K", 75},          {"KEY_L", 76},
    {"KEY_M", 77},         {"KEY_N", 78},         {"KEY_O", 79},          {"KEY_P", 80},
    {"KEY_Q", 81},         {"KEY_R", 82},         {"KEY_S", 83},          {"KEY_T", 84},
    {"KEY_U", 85},         {"KEY_V", 86},         {"KEY_W", 87},          {"KEY_X", 88},
    {"KEY_Y", 89},         {"KEY_Z", 90},         {"KEY_0", 48},          {"KEY_1", 49},
    {"KEY_2", 50},         {"KEY_3", 51},         {"KEY_4", 52},          {"KEY_5", 53},
    {"KEY_6", 54},         {"KEY_7", 55},         {"KEY_8", 56},          {"KEY_9", 57},
    {"KEY_F1", 290},       {"KEY_F2", 291},       {"KEY_F3", 292},        {"KEY_F4", 293},
    {"KEY_F5", 294},       {"KEY_F6", 295},       {"KEY_F7", 296},        {"KEY_F8", 297},
    {"KEY_F9", 298},       {"KEY_F10", 299},      {"KEY_F11", 300},       {"KEY_F12", 301},
    {"KEY_SPACE", 32},     {"KEY_ENTER", 257},    {"KEY_ESCAPE", 256},    {"KEY_TAB", 258},
    {"KEY_BACKSPACE", 259}, {"KEY_DELETE", 261},  {"KEY_LEFT", 263},      {"KEY_RIGHT", 262},
    {"KEY_UP", 265},       {"KEY_DOWN", 264},     {"KEY_LSHIFT", 340},    {"KEY_RSHIFT", 344},
    {"KEY_LCTRL", 341},    {"KEY_RCTRL", 345},    {"KEY_LALT", 342},      {"KEY_RALT", 346},
    {"KEY_BACKTICK", 96},  {"KEY_MINUS", 45},     {"KEY_EQUAL", 61},      {"KEY_LBRACKET", 91},
    {"KEY_RBRACKET", 93},  {"KEY_BACKSLASH", 92}, {"KEY_SEMICOLON", 59},  {"KEY_APOSTROPHE", 39},
    {"KEY_COMMA", 44},     {"KEY_PERIOD", 46},    {"KEY_SLASH", 47},
    // The rest of the keys the keymap file can store.
    {"KEY_INSERT", 260},   {"KEY_PAGEUP", 266},   {"KEY_PAGEDOWN", 267},  {"KEY_HOME", 268},
    {"KEY_END", 269},
}};

namespace {

// True when the stick is pushed strictly beyond the threshold in the bound direction; a reading
// exactly on it does not count. An action without a stick, or with an axis the pad lacks, gives
// false.
bool stick_past(const input_device::PadState& pad, const std::optional<StickAxis>& stick) {
  if (!stick || stick->axis < 0 || stick->axis >= static_cast<int>(pad.axes.size())) return false;
  const float v = pad.axes[stick->axis];
  return stick->direction < 0 ? v < -STICK_THRESHOLD : v > STICK_THRESHOLD;
}

// The family a pad's buttons are read with: decided by that pad's own name.
gamepad::GamepadFamily pad_family(const input_device::PadState& pad) {
  return pad.available && pad.name ? gamepad::GamepadFamily::detect(*pad.name) : gamepad::GamepadFamily::Xbox;
}

using PadFamilies = std::array<gamepad::GamepadFamily, input_device::PAD_COUNT>;

// Detection copies and searches the name, so it is done once per reading and not again for each
// action, player and kind of test.
PadFamilies pad_families(const input_device::DeviceState& dev) {
  PadFamilies f;
  for (int i = 0; i < input_device::PAD_COUNT; ++i) f[i] = pad_family(dev.pads[i]);
  return f;
}

// Whose devices an action test looks at: the keyboard (with the touch pad)
// and a set of pad slots.
struct Devices {
  bool keyboard = true;
  // Bit i stands for pad slot i, and the default sets them all: with 4 slots, (1 << 4) - 1 is 15,
  // binary 1111.
  unsigned pads = (1u << input_device::PAD_COUNT) - 1;

  bool pad(int i) const { return ((pads >> i) & 1u) != 0; }
};
constexpr Devices EVERYONE{};
// Player 1 has the keyboard, the touch pad and slot 0; the others have just their own slot. Player
// 3 gets the mask 1 << 2, which is slot 2 alone.
constexpr Devices player_devices(int player) { return {player == 1, 1u << (player - 1)}; }

// The one walk over an action's keys and buttons, shared by the down, pressed and released tests,
// which differ only in the predicates they pass. A single match is enough. Buttons are looked up
// with each pad's own family, so two pads of different makes can trigger the same action with
// different buttons.
template <class KeyTest, class ButtonTest>
bool any_binding(const input_device::DeviceState& dev, const PadFamilies& families, const keymap::Keymap& keymap,
                 int action, Devices who, KeyTest key_test, ButtonTest button_test) {
  if (!is_action(action)) return false;
  if (who.keyboard)
    for (int key : keymap.effective_keys(action))
      if (key_test(dev, key)) return true;
  for (int i = 0; i < input_device::PAD_COUNT; ++i) {
    const auto& pad = dev.pads[i];
    if (!pad.available || !who.pad(i)) continue;
    for (int b : effective_buttons(keymap, action, families[i]))
      if (button_test(pad, b)) return true;
  }
  return false;
}

// Action n is bit n - 1: action 3 is held in 00000100. The range check comes first because
// shifting by a negative or too large count is undefined.
bool test_action_bit(std::uint8_t bits, long long action) {
  return is_action(action) && ((bits >> (action - 1)) & 1u) != 0;
}

bool test_down(const input_device::DeviceState& dev, const PadFamilies& families, const keymap::Keymap& keymap,
               int action, Devices who = EVERYONE) {
  // Checked here as well as in the helpers, because the stick loop below indexes BINDINGS with the
  // action directly.
  if (!is_action(action)) return false;
  if (who.keyboard && test_action_bit(dev.touch.down, action)) return true;
  auto key = [](const input_device::DeviceState& d, int k) { return d.key_down(k); };
  if (any_binding(dev, families, keymap, action, who, key, input_device::button_down)) return true;
  for (int i = 0; i < input_device::PAD_COUNT; ++i)
    if (who.pad(i) && dev.pads[i].available && stick_past(dev.pads[i], BINDINGS[action - 1].stick)) return true;
  return false;
}

// Sticks have no edges: only keys and buttons count as presses and releases.
bool test_pressed(const input_device::DeviceState& dev, const PadFamilies& families, const keymap::Keymap& keymap,
                  int action, Devices who = EVERYONE) {
  // Each binding has its own edge, so pressing a second key of an action counts as a press even
  // while the first is still held.
  if (who.keyboard && test_action_bit(dev.touch.pressed, action)) return true;
  auto key = [](const input_device::DeviceState& d, int k) { return d.key_pressed(k); };
  return any_binding(dev, families, keymap, action, who, key, input_device::button_pressed);
}

bool test_released(const input_device::DeviceState& dev, const PadFamilies& families, const keymap::Keymap& keymap,
                   int action, Devices who = EVERYONE) {
  // In the same way, letting go of one binding counts as a release although another may still hold
  // the action down. Released and down can therefore both be true in one reading.
  if (who.keyboard && test_action_bit(dev.touch.released, action)) return true;
  auto key = [](const input_device::DeviceState& d, int k) { return d.key_released(k); };
  return any_binding(dev, families, keymap, action, who, key, input_device::button_released);
}

bool test_player_bit(const std::array<std::uint8_t, PLAYER_COUNT>& bits, long long action, long long player) {
  return is_player(player) && test_action_bit(bits[player - 1], action);
}

// The pair of axes a stick names in a pad's axes.
std::array<int, 2> stick_axes(Stick stick) {
  // For the triggers the pair is left then right, not x then y. The left stick leaves the switch
  // and takes the return below it.
  switch (stick) {
    case Stick::right: return {input_device::AXIS_RIGHT_X, input_device::AXIS_RIGHT_Y};
    case Stick::triggers: return {input_device::AXIS_LEFT_TRIGGER, input_device::AXIS_RIGHT_TRIGGER};
    case Stick::left: break;
  }
  return {input_device::AXIS_LEFT_X, input_device::AXIS_LEFT_Y};
}

std::int32_t floor_to_i32(double v) {
  if (std::isnan(v)) return 0;
  // Rounding down rather than towards zero keeps positions just left of or above the game outside
  // it: -0.5 becomes -1, where a plain cast would give pixel 0.
  v = std::floor(v);
  constexpr auto lo = std::numeric_limits<std::int32_t>::min();
  constexpr auto hi = std::numeric_limits<std::int32_t>::max();
  // Limited before the cast, since converting a double that does not fit the integer type is
  // undefined. Infinities end up at the limits too.
  if (v <= lo) return lo;
  if (v >= hi) return hi;
  return static_cast<std::int32_t>(v);
}

// Typed characters as UTF-8. Control characters are keys, not text (Enter
// and Backspace are read with key_pressed), and some platforms queue them.
std::string typed_text(const std::vector<char32_t>& typed) {
  // Keeps 0x20 to 0x7E and everything from 0xA0 up: 0x41 adds "A", while 0x0D, 0x7F and 0x85 are
  // dropped.
  std::string text;
  for (char32_t c : typed)
    if (c >= 0x20 && (c < 0x7F || c > 0x9F)) utf8::append(text, c);
  return text;
}

bool test_key(const KeyBits& bits, long long code) {
  auto i = key_constant_index(code);
  return i && bits.test(*i);
}

}  // namespace

// The match is exact, including case; an unknown name gives none, not a default stick.
std::optional<Stick> stick_named(std::string_view value) {
  for (const StickConstant& c : STICK_CONSTANTS)
    if (value == c.value) return c.stick;
  return std::nullopt;
}

float dead_zone(float v) {
  if (!(std::fabs(v) > STICK_THRESHOLD)) return 0;  // NaN reads as rest too
  // The range beyond the threshold is stretched to 0..1, so the value grows from 0 instead of
  // jumping at the edge. With a threshold of 0.5, a reading of 0.75 gives 0.25 / 0.5 = 0.5, and -1
  // gives -1. A reading slightly over 1 is capped.
  const float past = (std::fabs(v) - STICK_THRESHOLD) / (1 - STICK_THRESHOLD);
  return std::copysign(std::min(past, 1.0f), v);
}

const char* action_name(int action) {
  static constexpr const char* NAMES[ACTION_COUNT] = {"LEFT", "RIGHT", "UP", "DOWN", "BTN1", "BTN2", "BTN3"};
  // Null outside the range, so check the action before making a std::string from the result.
  return is_action(action) ? NAMES[action - 1] : nullptr;
}

keymap::CodeList action_buttons(int action, gamepad::GamepadFamily family) {
  if (!is_action(action)) return {};
  // Only these two actions have lists of their own for Nintendo pads; the rest share the common
  // table.
  if (family == gamepad::GamepadFamily::Nintendo) {
    if (action == ACTION_BTN1) return NINTENDO_BTN1_BUTTONS;
    if (action == ACTION_BTN2) return NINTENDO_BTN2_BUTTONS;
  }
  return BINDINGS[action - 1].buttons;
}

keymap::CodeList effective_buttons(const keymap::Keymap& keymap, int action, gamepad::GamepadFamily family) {
  if (!is_action(action)) return {};
  // A button set in the keymap replaces all the defaults of the action, whatever the family.
  if (const auto& own = keymap.buttons[action - 1]) return {{*own}, 1};
  // A default button that the keymap has given away is left out, so that one press does not
  // trigger two actions. The list may end up empty. It cannot overflow, as it takes at most the
  // entries of another CodeList.
  keymap::CodeList out;
  for (int b : action_buttons(action, family))
    if (!keymap.is_used_as_button(b)) out.codes[out.count++] = b;
  return out;
}

std::optional<int> key_constant_index(long long code) {
  for (std::size_t i = 0; i < KEY_CONSTANTS.size(); ++i)
    if (KEY_CONSTANTS[i].code == code) return static_cast<int>(i);
  return std::nullopt;
}

std::array<std::int32_t, 2> window_to_game(float mx, float my, int window_w, int window_h, int game_w,
                                           int game_h, bool pixel_perfect) {
  // The same placement the presentation draws with, so a pixel under the
  // cursor is the pixel the game drew there.
  const placement::Placement p = placement::place(window_w, window_h, static_cast<float>(game_w),
                                            static_cast<float>(game_h), pixel_perfect);
  // The placement gives the picture's centre and size, so its left edge is the centre minus half
  // the width. With a centre of 400, a width of 640 and a scale of 2, left is 80: a cursor at 100
  // is game pixel 10, and one at 79 is -1. The result is not clamped to the game's size, so over
  // the borders it lies outside.
  const double left = static_cast<double>(p.centre_x) - static_cast<double>(p.dest_w) / 2;
  const double top = static_cast<double>(p.centre_y) - static_cast<double>(p.dest_h) / 2;
  return {floor_to_i32((mx - left) / p.scale), floor_to_i32((my - top) / p.scale)};
}

bool action_down(const input_device::DeviceState& dev, const keymap::Keymap& keymap, int action) {
  return test_down(dev, pad_families(dev), keymap, action);
}
bool action_pressed(const input_device::DeviceState& dev, const keymap::Keymap& keymap, int action) {
  return test_pressed(dev, pad_families(dev), keymap, action);
}

using namespace input;

InputState InputState::sample(const input_device::DeviceState& dev, bool pixel_perfect, const keymap::Keymap& keymap,
                              bool last_source_gamepad, std::optional<int> active_gamepad, int game_width,
                              int game_height) {
  InputState s;
  const PadFamilies families = pad_families(dev);
  for (int a = 1; a <= ACTION_COUNT; ++a) {
    const auto bit = static_cast<std::uint8_t>(1u << (a - 1));
    if (test_down(dev, families, keymap, a)) s.actions_down |= bit;
    if (test_pressed(dev, families, keymap, a)) s.actions_pressed |= bit;
    if (test_released(dev, families, keymap, a)) s.actions_released |= bit;
  }

  // The per-player bits need tests of their own: the sets above no longer tell which device an
  // action came from.
  for (int p = 1; p <= PLAYER_COUNT; ++p) {
    const Devices who = player_devices(p);
    for (int a = 1; a <= ACTION_COUNT; ++a) {
      const auto bit = static_cast<std::uint8_t>(1u << (a - 1));
      if (test_down(dev, families, keymap, a, who)) s.player_down[p - 1] |= bit;
      if (test_pressed(dev, families, keymap, a, who)) s.player_pressed[p - 1] |= bit;
      if (test_released(dev, families, keymap, a, who)) s.player_released[p - 1] |= bit;
    }
  }
  for (int i = 0; i < input_device::PAD_COUNT; ++i) {
    const auto& pad = dev.pads[i];
    // An absent pad keeps the default reading, and axis looks at available before using it.
    if (!pad.available) continue;
    PadReading& r = s.pads[i];
    r.available = true;
    r.name = pad.name;
    r.family = families[i];
    // The stored axes have the dead zone taken out, while the action tests use the raw values with
    // the same threshold. A bound stick axis thus leaves 0 exactly when its action can fire.
    for (int k = 0; k < input_device::AXIS_COUNT; ++k) r.axes[k] = dead_zone(pad.axes[k]);
  }

  // Source: a bound gamepad input wins over a bound key; unbound keys and
  // buttons (Esc, Enter, Start, the mouse) leave it as it was.
  s.last_source_gamepad = last_source_gamepad;
  s.active_gamepad = active_gamepad;
  // The first hit ends the search, in action order and then slot order. If pad 0 holds action 4
  // and pad 1 holds action 2, pad 1 becomes the active one.
  bool found = false;
  for (int a = 1; a <= ACTION_COUNT && !found; ++a) {
    const ActionBinding& row = BINDINGS[a - 1];
    for (int i = 0; i < input_device::PAD_COUNT && !found; ++i) {
      const auto& pad = dev.pads[i];
      if (!pad.available) continue;
      bool hit = stick_past(pad, row.stick);
      for (int b : effective_buttons(keymap, a, families[i])) hit = hit || input_device::button_down(pad, b);
      if (hit) {
        s.last_source_gamepad = true;
        s.active_gamepad = i;
        found = true;
      }
    }
  }
  // Reached with found still false only when no pad holds a bound input, which is how the gamepad
  // wins over the keyboard.
  for (int a = 1; a <= ACTION_COUNT && !found; ++a)
    for (int key : keymap.effective_keys(a))
      if (dev.key_down(key)) {
        // active_gamepad is kept, so the family below still follows the pad used last.
        s.last_source_gamepad = false;
        found = true;
        break;
      }

  // Family for the labels: the active pad's, else the first named pad's.
  s.family = gamepad::GamepadFamily::Xbox;
  if (s.active_gamepad) {
    const int i = *s.active_gamepad;
    // The slot may come from the caller, so it is checked before indexing. A pad that has since
    // been unplugged has the Xbox family in the table.
    if (i >= 0 && i < input_device::PAD_COUNT) s.family = families[i];
  } else {
    for (int i = 0; i < input_device::PAD_COUNT; ++i)
      if (dev.pads[i].available && dev.pads[i].name) {
        s.family = families[i];
        break;
      }
  }

  // Has to follow the source and family steps, since both decide which label is stored. The labels
  // are then fixed for this InputState.
  for (int a = 1; a <= ACTION_COUNT; ++a)
    s.mapping[a - 1] = gamepad::mapping_for(a, keymap, s.last_source_gamepad, s.family);

  for (int i = 0; i < static_cast<int>(KEY_CONSTANTS.size()); ++i) {
    const int code = KEY_CONSTANTS[i].code;
    if (dev.key_down(code)) s.keys_down.set(i);
    if (dev.key_pressed(code)) s.keys_pressed.set(i);
    if (dev.key_released(code)) s.keys_released.set(i);
  }

  s.mouse_down = dev.mouse_down;
  s.mouse_pressed = dev.mouse_pressed;
  s.mouse_released = dev.mouse_released;
  s.mouse = window_to_game(dev.mouse_x, dev.mouse_y, dev.window_w, dev.window_h, game_width, game_height,
                           pixel_perfect);
  s.wheel = dev.wheel;
  s.text = typed_text(dev.typed);
  return s;
}

InputState InputState::sample(bool pixel_perfect, const keymap::Keymap& keymap, bool last_source_gamepad,
                              std::optional<int> active_gamepad, int game_width, int game_height) {
  input_device::DeviceState dev = input_device::read();
  // Typed characters are filled in by a separate call. Whoever builds a DeviceState for the other
  // overload must set typed as well, or text stays empty.
  dev.typed = input_device::take_typed();
  return sample(dev, pixel_perfect, keymap, last_source_gamepad, active_gamepad, game_width, game_height);
}

bool InputState::held(long long action) const { return test_action_bit(actions_down, action); }
bool InputState::pressed(long long action) const { return test_action_bit(actions_pressed, action); }
bool InputState::released(long long action) const { return test_action_bit(actions_released, action); }

// With a player given, only that player's devices count, so the keyboard and touch pad answer for
// player 1 alone.
bool InputState::held(long long action, long long player) const {
  return test_player_bit(player_down, action, player);
}
bool InputState::pressed(long long action, long long player) const {
  return test_player_bit(player_pressed, action, player);
}
bool InputState::released(long long action, long long player) const {
  return test_player_bit(player_released, action, player);
}

std::array<float, 2> InputState::axis(Stick stick, std::optional<long long> player) const {
  const std::array<int, 2> axes = stick_axes(stick);
  std::array<float, 2> out{};
  if (player) {
    // Player n reads pad slot n - 1. A number outside the range or a missing pad gives a stick at
    // rest.
    if (!is_player(*player) || !pads[*player - 1].available) return out;
    for (int k = 0; k < 2; ++k) out[k] = pads[*player - 1].axes[axes[k]];
    return out;
  }
  // Without a player, each axis separately takes the reading farthest from rest. Pads at (0.2,
  // -0.9) and (-0.5, 0.1) give (-0.5, -0.9), a mix of both. On a tie the lower slot wins.
  for (const PadReading& pad : pads)
    for (int k = 0; k < 2; ++k)
      if (pad.available && std::fabs(pad.axes[axes[k]]) > std::fabs(out[k])) out[k] = pad.axes[axes[k]];
  return out;
}

std::optional<std::string> InputState::mapping_for(long long action) const {
  if (!is_action(action)) return std::nullopt;
  return mapping[action - 1];
}

// Only buttons 0 and 1 are known; the test comes before the index, so other numbers never reach
// the array.
bool InputState::mouse_button_held(long long button) const {
  return (button == 0 || button == 1) && mouse_down[button];
}
bool InputState::mouse_button_pressed(long long button) const {
  return (button == 0 || button == 1) && mouse_pressed[button];
}
bool InputState::mouse_button_released(long long button) const {
  return (button == 0 || button == 1) && mouse_released[button];
}

bool InputState::key_held(long long code) const { return test_key(keys_down, code); }
bool InputState::key_pressed(long long code) const { return test_key(keys_pressed, code); }
bool InputState::key_released(long long code) const { return test_key(keys_released, code); }

void CursorRequest::apply() {
  // The test is whether a request is waiting, not its value, so a request to hide the cursor is
  // carried out too.
  if (auto v = take()) input_device::set_cursor_visible(*v);
}

}  // namespace input

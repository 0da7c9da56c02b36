/*
 * Checks how one frame of raw device data turns into the state that games query. A test fills a
 * DeviceState with keys, pads, touch, mouse, wheel and typed characters, passes it through
 * InputState::sample with a keymap and the previous frame's source and active pad, and reads the
 * result through queries or fields. Sampling carries no state over by itself: what must survive
 * from one frame to the next is passed in again as last_gamepad and active. The key tables and the
 * cursor request are tested on their own.
 */
#include "input/input.hpp"

#include "input/keymap_json.hpp"

#include <gtest/gtest.h>
#include <raylib.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using input_device::DeviceState;
using input_device::PadState;
using namespace input;

namespace {

// Marks a key as down without a press edge, like a key held since an earlier frame; press sets
// both.
void hold(DeviceState& d, int key) { d.keys_down[key] = true; }
void press(DeviceState& d, int key) {
  d.keys_down[key] = true;
  d.keys_pressed[key] = true;
}
// Sets the edge alone: on the frame of a release the key is no longer down.
void release(DeviceState& d, int key) { d.keys_released[key] = true; }

// Makes a connected pad. A null name leaves the pad without one, which differs from a slot that is
// not available.
PadState pad(const char* name) {
  PadState p;
  p.available = true;
  if (name) p.name = name;
  return p;
}

// Samples with the settings most tests share: no pixel-perfect scaling and a 320x180 screen. The
// defaults describe a first frame, with the keyboard as the last source and no active pad.
input::InputState sample(const DeviceState& d, const keymap::Keymap& km = {}, bool last_gamepad = false,
                  std::optional<int> active = std::nullopt) {
  return input::InputState::sample(d, false, km, last_gamepad, active, 320, 180);
}

// Returns the keymap with one more key override. Calls can be nested to build up several: the
// inner call's result is the last argument of the outer one.
keymap::Keymap with(int action, int key, keymap::Keymap km = {}) {
  km.overrides[action - 1] = key;
  return km;
}

// The actions held, as a string of names, for readable failures.
std::string held_names(const input::InputState& s) {
  std::string out;
  // Goes through the actions in number order, so the expected strings must list them that way too:
  // "LEFT UP", "BTN1 BTN2".
  for (int a = 1; a <= ACTION_COUNT; ++a)
    if (s.held(a)) out += std::string(out.empty() ? "" : " ") + action_name(a);
  return out;
}

}  // namespace

// Two rules are at work. An override replaces both defaults of its action, so with LEFT on Q
// neither the arrow nor A moves left. It also takes its key away from the action that had it by
// default. Two overrides on the same key do not displace each other, and both actions fire.
TEST(Input, KeyboardBindingsFollowTheKeymap) {
  struct Case {
    const char* what;
    keymap::Keymap keymap;
    int key;
    std::string held;
  } cases[] = {
      {"default A", {}, KEY_A, "LEFT"},
      {"default arrow", {}, KEY_LEFT, "LEFT"},
      {"default J", {}, KEY_J, "BTN1"},
      {"A bound to BTN1 fires BTN1 only", with(ACTION_BTN1, KEY_A), KEY_A, "BTN1"},
      {"arrow still LEFT after A moved", with(ACTION_BTN1, KEY_A), KEY_LEFT, "LEFT"},
      {"BTN1 override replaces Z", with(ACTION_BTN1, KEY_A), KEY_Z, ""},
      {"LEFT override replaces arrow", with(ACTION_LEFT, KEY_Q), KEY_LEFT, ""},
      {"LEFT override replaces A", with(ACTION_LEFT, KEY_Q), KEY_A, ""},
      {"LEFT override fires", with(ACTION_LEFT, KEY_Q), KEY_Q, "LEFT"},
      {"both LEFT defaults taken", with(ACTION_UP, KEY_A, with(ACTION_DOWN, KEY_LEFT)), KEY_LEFT, "DOWN"},
      {"one key bound to two actions", with(ACTION_BTN1, KEY_SPACE, with(ACTION_BTN2, KEY_SPACE)), KEY_SPACE,
       "BTN1 BTN2"},
      {"unbound key", {}, KEY_Q, ""},
  };
  for (const auto& c : cases) {
    DeviceState d;
    press(d, c.key);
    input::InputState s = sample(d, c.keymap);
    EXPECT_EQ(held_names(s), c.held) << c.what;
    // The key went down in this frame, so the pressed set must match the held set, including when
    // both are empty.
    EXPECT_EQ(s.actions_pressed, s.actions_down) << c.what;
  }
}

TEST(Input, ReleasedComesFromKeyAndButtonEdges) {
  DeviceState d;
  // X is the first default of BTN2. The release edge is enough: the action counts as released
  // although the key was not seen down in this frame.
  release(d, KEY_X);
  d.pads[2] = pad("Xbox Wireless Controller");
  d.pads[2].released[5] = true;  // north: BTN3
  input::InputState s = sample(d);
  // Action a has bit a - 1 in the sets. BTN2 is action 6 and BTN3 action 7, so bits 5 and 6 are
  // expected, one from the keyboard and one from the pad.
  EXPECT_EQ(s.actions_released, (1u << (ACTION_BTN2 - 1)) | (1u << (ACTION_BTN3 - 1)));
  EXPECT_EQ(s.actions_down, 0);
  EXPECT_EQ(s.actions_pressed, 0);
}

// The threshold is 0.3 and must be exceeded: 0.3 does nothing, 0.31 holds. Each axis is judged by
// itself, so (0.29, -0.29) holds nothing although the stick is tilted by about 0.41. Negative y is
// up.
TEST(Input, StickHoldsOnlyStrictlyPastThreshold) {
  struct Case {
    float x, y;
    std::string held;
  } cases[] = {
      {-0.3f, 0, ""},       {-0.31f, 0, "LEFT"}, {0.3f, 0, ""},          {0.31f, 0, "RIGHT"},
      {0, -0.3f, ""},       {0, -0.5f, "UP"},    {0, 1.0f, "DOWN"},      {-1, -1, "LEFT UP"},
      {0.29f, -0.29f, ""},
  };
  for (const auto& c : cases) {
    DeviceState d;
    d.pads[1] = pad("Xbox Wireless Controller");
    d.pads[1].axes = {c.x, c.y};
    input::InputState s = sample(d);
    EXPECT_EQ(held_names(s), c.held) << c.x << "," << c.y;
    // A tilt is never an edge.
    EXPECT_EQ(s.actions_pressed, 0);
    EXPECT_EQ(s.actions_released, 0);
  }
  // A pad that is not available does not count, whatever its axes say.
  DeviceState gone;
  // The slot has axes but available is false, as when the values of an unplugged pad linger.
  gone.pads[0].axes = {-1, 0};
  EXPECT_EQ(held_names(sample(gone)), "");
}

// Button numbers are positions on the pad. Nintendo pads swap south and east, so that BTN1 is the
// button printed A on both Nintendo and Xbox pads. The shoulders and the other two face buttons
// are the same for every family.
TEST(Input, FaceButtonsSwapPerPadFamily) {
  struct Case {
    const char* name;
    int button;
    std::string held;
  } cases[] = {
      {"Pro Controller", 6, "BTN1"},            // east
      {"Pro Controller", 7, "BTN2"},            // south
      {"Pro Controller", 9, "BTN1"},            // LB unchanged
      {"Pro Controller", 8, "BTN3"},            // west unchanged
      {"Xbox Wireless Controller", 7, "BTN1"},  // south
      {"Xbox Wireless Controller", 6, "BTN2"},  // east
      {"DualSense Wireless Controller", 7, "BTN1"},
      {nullptr, 7, "BTN1"},                     // nameless counts as Xbox
      {"Xbox Wireless Controller", 15, ""},     // Start is bound to nothing
  };
  for (const auto& c : cases) {
    DeviceState d;
    d.pads[3] = pad(c.name);
    d.pads[3].down[c.button] = d.pads[3].pressed[c.button] = true;
    input::InputState s = sample(d);
    EXPECT_EQ(held_names(s), c.held) << (c.name ? c.name : "(none)") << " button " << c.button;
    EXPECT_EQ(s.actions_pressed, s.actions_down);
  }
  // Two pads in one frame each use their own list.
  DeviceState d;
  d.pads[0] = pad("Nintendo Switch Pro Controller");
  d.pads[1] = pad("Xbox Wireless Controller");
  d.pads[0].down[7] = true;  // Nintendo south: BTN2
  d.pads[1].down[7] = true;  // Xbox south: BTN1
  // The same button on two pads gives two different actions. With one family's list for both pads,
  // only one action would be held.
  EXPECT_EQ(held_names(sample(d)), "BTN1 BTN2");
}

TEST(Input, LastSourceSwitchesOnlyOnBoundInputs) {
  DeviceState pad_frame;
  pad_frame.pads[0] = pad("Xbox Wireless Controller");
  pad_frame.pads[2] = pad("DualSense Wireless Controller");
  // Pad 2 holds south, which is bound to BTN1, while pad 0 is idle. The active pad is the one that
  // gave the input, not the first one connected.
  pad_frame.pads[2].down[7] = true;
  input::InputState s = sample(pad_frame);
  EXPECT_TRUE(s.last_source_gamepad);
  EXPECT_EQ(s.active_gamepad, 2);
  EXPECT_STREQ(s.last_source(), "gamepad");

  struct Case {
    const char* what;
    int key;  // held on the keyboard, pads idle but connected
    keymap::Keymap keymap;
    bool still_gamepad;
  } cases[] = {
      {"Esc", KEY_ESCAPE, {}, true},
      {"Enter", KEY_ENTER, {}, true},
      {"Z", KEY_Z, {}, false},
      {"remapped Q", KEY_Q, with(ACTION_BTN1, KEY_Q), false},
      {"A taken from LEFT by nothing it is bound to", KEY_A, with(ACTION_LEFT, KEY_Q), true},
  };
  // Each case starts again from the gamepad state sampled above, so the cases do not affect one
  // another.
  for (const auto& c : cases) {
    DeviceState d;
    d.pads[0] = pad("Xbox Wireless Controller");
    d.pads[2] = pad("DualSense Wireless Controller");
    press(d, c.key);
    d.mouse_down[0] = d.mouse_pressed[0] = true;  // the mouse never changes the source
    // The source and the active pad go in by hand here, as a caller has to do on every frame.
    input::InputState next = sample(d, c.keymap, s.last_source_gamepad, s.active_gamepad);
    EXPECT_EQ(next.last_source_gamepad, c.still_gamepad) << c.what;
    EXPECT_EQ(next.active_gamepad, 2) << c.what << ": the remembered pad stays";
    // Labels follow the source, with the remembered pad's family.
    EXPECT_EQ(next.mapping_for(ACTION_BTN1), c.still_gamepad ? "Cross" : (c.keymap.overrides[4] ? "Q" : "Z"))
        << c.what;
  }

  // Unbound pad buttons leave a keyboard source alone.
  DeviceState start;
  start.pads[1] = pad("Xbox Wireless Controller");
  // Button 15 is bound to no action. Pressing it neither switches the source nor makes pad 1 the
  // active one.
  start.pads[1].down[15] = true;
  input::InputState k = sample(start, {}, false, std::nullopt);
  EXPECT_FALSE(k.last_source_gamepad);
  EXPECT_EQ(k.active_gamepad, std::nullopt);

  // A stick tilt is a bound gamepad input; the first pad in slot order wins.
  DeviceState tilt;
  tilt.pads[1] = pad("Pro Controller");
  tilt.pads[3] = pad("Xbox Wireless Controller");
  // Pad 1 tilts down and pad 3 holds d-pad left. Actions are scanned in number order and LEFT is
  // 1, DOWN is 4, so the higher slot wins here. Slot order decides only between pads that hold the
  // same action.
  tilt.pads[1].axes = {0, 0.9f};
  tilt.pads[3].down[4] = true;
  input::InputState t = sample(tilt);
  EXPECT_EQ(t.active_gamepad, 3) << "LEFT (pad 3's d-pad) is scanned before DOWN (pad 1's stick)";
  EXPECT_EQ(t.family, gamepad::GamepadFamily::Xbox);
}

// A remembered pad decides the family alone. If it is gone or has no name the answer is Xbox, even
// while a PS4 pad sits in slot 0. The first named pad is used only when no pad is remembered, and
// nameless ones are skipped.
TEST(Input, FamilyComesFromActivePadOrFirstNamedPad) {
  struct Case {
    const char* what;
    const char* names[4];  // nullptr: slot unavailable; "" : available without a name
    std::optional<int> active;
    gamepad::GamepadFamily family;
  } cases[] = {
      {"no pads", {nullptr, nullptr, nullptr, nullptr}, std::nullopt, gamepad::GamepadFamily::Xbox},
      {"first named pad", {nullptr, "", "PS4 Controller", "Pro Controller"}, std::nullopt,
       gamepad::GamepadFamily::PlayStation},
      {"active pad", {"PS4 Controller", nullptr, "Pro Controller", nullptr}, 2, gamepad::GamepadFamily::Nintendo},
      {"active pad gone", {"PS4 Controller", nullptr, nullptr, nullptr}, 2, gamepad::GamepadFamily::Xbox},
      {"active pad nameless", {"PS4 Controller", "", nullptr, nullptr}, 1, gamepad::GamepadFamily::Xbox},
  };
  for (const auto& c : cases) {
    DeviceState d;
    // Turns the table's three kinds of entry into pads: null leaves the slot unavailable, an empty
    // string gives a connected pad without a name, and other strings become the name.
    for (int i = 0; i < 4; ++i)
      if (c.names[i]) d.pads[i] = pad(*c.names[i] ? c.names[i] : nullptr);
    input::InputState s = sample(d, {}, true, c.active);
    EXPECT_EQ(s.family, c.family) << c.what;
    // Sampling idle pads must not drop or replace the remembered pad, even when its slot is empty.
    EXPECT_EQ(s.active_gamepad, c.active) << c.what;
  }
}

TEST(Input, RawKeysIgnoreTheKeymapAndUnknownCodes) {
  DeviceState d;
  press(d, KEY_A);
  hold(d, KEY_SLASH);
  release(d, KEY_F12);
  hold(d, KEY_KP_ENTER);  // not in the table
  // A is bound to BTN1 here, which must not matter to the raw key queries.
  input::InputState s = sample(d, with(ACTION_BTN1, KEY_A));
  EXPECT_TRUE(s.key_held(KEY_A));
  EXPECT_TRUE(s.key_pressed(KEY_A));
  EXPECT_TRUE(s.key_held(KEY_SLASH));
  EXPECT_FALSE(s.key_pressed(KEY_SLASH));
  EXPECT_TRUE(s.key_released(KEY_F12));
  EXPECT_FALSE(s.key_held(KEY_F12));
  EXPECT_FALSE(s.key_held(KEY_KP_ENTER));
  EXPECT_FALSE(s.key_held(277));
  EXPECT_FALSE(s.key_held(-65));
  // This code equals KEY_A in its low 32 bits, and A is held. A query that narrowed the number
  // before checking it would answer true.
  EXPECT_FALSE(s.key_held(65 + (1LL << 32)));
  // KEY_SLASH is bit 74: the second word.
  EXPECT_EQ(s.keys_down.words[1], std::uint64_t{1} << (74 - 64));
}

TEST(Input, OutOfRangeQueriesAreFalse) {
  DeviceState d;
  // Holds one default key for each of the seven actions. With all of them down, a false answer can
  // only come from the range check and not from an idle action.
  for (int k : {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_Z, KEY_X, KEY_C}) press(d, k);
  d.mouse_down = d.mouse_pressed = d.mouse_released = {true, true};
  input::InputState s = sample(d);
  // 5 + 256 becomes 5, a held action, if it is cut down to eight bits, so the check has to happen
  // on the full number.
  for (long long a : {0LL, 8LL, -1LL, 5LL + 256}) {
    EXPECT_FALSE(s.held(a)) << a;
    EXPECT_FALSE(s.pressed(a)) << a;
    EXPECT_EQ(s.mapping_for(a), std::nullopt) << a;
  }
  for (int a = 1; a <= 7; ++a) EXPECT_TRUE(s.held(a)) << a;
  EXPECT_TRUE(s.mouse_button_held(0));
  EXPECT_TRUE(s.mouse_button_pressed(1));
  EXPECT_TRUE(s.mouse_button_released(1));
  EXPECT_FALSE(s.mouse_button_held(2));
  EXPECT_FALSE(s.mouse_button_held(-1));
  // The free functions that read a DeviceState directly must reject the same action numbers.
  EXPECT_FALSE(action_down(d, {}, 0));
  EXPECT_FALSE(action_pressed(d, {}, 8));
}

// The image keeps its shape and is centred, and the mouse is mapped relative to the centre, then
// rounded down. In the fourth row the scale is cut from 3.125 to 3 by pixel_perfect, and (10 -
// 500) / 3 + 160 = -3.33 gives -4. Points in the bars are not clamped: they come out negative or
// past the screen size, so a game can tell that the mouse is outside.
TEST(Input, MouseMapsThroughTheLetterbox) {
  struct Case {
    float mx, my;
    int W, H, w, h;
    bool pixel_perfect;
    int x, y;
  } cases[] = {
      {640, 360, 1280, 720, 320, 180, false, 160, 90},
      {0, 0, 1280, 720, 320, 180, false, 0, 0},
      {1279, 719, 1280, 720, 320, 180, false, 319, 179},
      {10, 300, 1000, 600, 320, 180, true, -4, 90},    // scale 3, 20-pixel bar on the left
      {20, 30, 1000, 600, 320, 180, true, 0, 0},       // top bar 30
      {980, 570, 1000, 600, 320, 180, true, 320, 180}, // first pixel past the image
      {500, 18, 1000, 600, 320, 180, false, 160, -1},  // scale 3.125, top bar 18.75
      {0, 0, 200, 100, 320, 180, false, 60, 40},       // smaller window: scale 1, cropped
      {100, 100, 1281, 721, 640, 360, false, 50, 50},  // odd sizes: centre by integer division
  };
  // The last row shows why the halves are whole numbers: the scale is 1281 / 640 = 2.0016, and
  // (100 - 640) / 2.0016 + 320 = 50.2 gives 50. With a centre of 640.5 the result would be 49.96
  // and round down to 49.
  for (const auto& c : cases) {
    DeviceState d;
    d.mouse_x = c.mx;
    d.mouse_y = c.my;
    d.window_w = c.W;
    d.window_h = c.H;
    input::InputState s = input::InputState::sample(d, c.pixel_perfect, {}, false, std::nullopt, c.w, c.h);
    EXPECT_EQ(s.mouse[0], c.x) << c.mx << "," << c.my << " in " << c.W << "x" << c.H;
    EXPECT_EQ(s.mouse[1], c.y) << c.mx << "," << c.my << " in " << c.W << "x" << c.H;
  }
}

// The position of a key in KEY_CONSTANTS is also its bit in the sampled key sets. Inserting a key
// in the middle shifts the bits of those after it.
TEST(Input, KeyConstantsMatchRaylibCodesInBitOrder) {
  ASSERT_EQ(KEY_CONSTANTS.size(), 80u);
  std::set<int> codes;
  std::set<std::string> names;
  for (const auto& k : KEY_CONSTANTS) {
    codes.insert(k.code);
    names.insert(k.name);
  }
  // The sets drop duplicates, so a size of 80 proves that no code and no name occurs twice.
  EXPECT_EQ(codes.size(), 80u);
  EXPECT_EQ(names.size(), 80u);
  // Letters take bits 0 to 25, digits 26 to 35 and the function keys 36 to 47. The table below
  // samples the rest.
  for (int i = 0; i < 26; ++i) EXPECT_EQ(KEY_CONSTANTS[i].code, KEY_A + i);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(KEY_CONSTANTS[26 + i].code, KEY_ZERO + i);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(KEY_CONSTANTS[36 + i].code, KEY_F1 + i);
  struct Row {
    int bit;
    const char* name;
    int code;
  } rows[] = {
      {25, "KEY_Z", KEY_Z},          {48, "KEY_SPACE", KEY_SPACE},       {50, "KEY_ESCAPE", KEY_ESCAPE},
      {53, "KEY_DELETE", KEY_DELETE}, {54, "KEY_LEFT", KEY_LEFT},        {55, "KEY_RIGHT", KEY_RIGHT},
      {60, "KEY_LCTRL", KEY_LEFT_CONTROL}, {63, "KEY_RALT", KEY_RIGHT_ALT}, {64, "KEY_BACKTICK", KEY_GRAVE},
      {67, "KEY_LBRACKET", KEY_LEFT_BRACKET}, {71, "KEY_APOSTROPHE", KEY_APOSTROPHE},
      {74, "KEY_SLASH", KEY_SLASH},  {75, "KEY_INSERT", KEY_INSERT},  {76, "KEY_PAGEUP", KEY_PAGE_UP},
      {77, "KEY_PAGEDOWN", KEY_PAGE_DOWN}, {78, "KEY_HOME", KEY_HOME}, {79, "KEY_END", KEY_END},
  };
  for (const auto& r : rows) {
    EXPECT_STREQ(KEY_CONSTANTS[r.bit].name, r.name);
    EXPECT_EQ(KEY_CONSTANTS[r.bit].code, r.code) << r.name;
    // Checks the way back as well: looking a code up must return the position it was read from.
    EXPECT_EQ(key_constant_index(r.code), r.bit) << r.name;
  }
}

// Player n plays pad slot n-1; player 1 also has the keyboard and the touch
// pad. Without a player, an action is the union of everyone's, as before.
TEST(Input, EachPlayerHasTheirOwnPadAndPlayerOneTheKeyboard) {
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to a plain function pointer. Each one changes
    // only what its case is about in a fresh DeviceState.
    void (*set)(DeviceState&);
    int action;
    // One entry per player, starting with player 1. An empty list leaves all four false, as for
    // the pressed edge of pads that are merely held.
    std::array<bool, 4> held, pressed, released;
  } cases[] = {
      {"keyboard Z", [](DeviceState& d) { press(d, KEY_Z); }, ACTION_BTN1,
       {true, false, false, false}, {true, false, false, false}, {}},
      {"pad 1 south", [](DeviceState& d) {
         d.pads[1] = pad("Xbox Wireless Controller");
         d.pads[1].down[7] = d.pads[1].pressed[7] = true;
       }, ACTION_BTN1, {false, true, false, false}, {false, true, false, false}, {}},
      {"pad 0 Nintendo east", [](DeviceState& d) {
         d.pads[0] = pad("Pro Controller");
         d.pads[0].down[6] = true;
       }, ACTION_BTN1, {true, false, false, false}, {}, {}},
      {"pad 3 stick", [](DeviceState& d) {
         d.pads[3] = pad(nullptr);
         d.pads[3].axes[0] = -0.9f;
       }, ACTION_LEFT, {false, false, false, true}, {}, {}},
      {"pad 2 let go", [](DeviceState& d) {
         d.pads[2] = pad("PS4 Controller");
         d.pads[2].released[5] = true;
       }, ACTION_BTN3, {}, {}, {false, false, true, false}},
      {"touch pad", [](DeviceState& d) { d.touch.down = d.touch.pressed = 1u << (ACTION_BTN2 - 1); }, ACTION_BTN2,
       {true, false, false, false}, {true, false, false, false}, {}},
      {"a pad that is gone", [](DeviceState& d) { d.pads[1].down[7] = true; }, ACTION_BTN1, {}, {}, {}},
      {"keyboard and pad 2 together", [](DeviceState& d) {
         press(d, KEY_LEFT);
         d.pads[2] = pad("Xbox Wireless Controller");
         d.pads[2].down[4] = true;
       }, ACTION_LEFT, {true, false, true, false}, {true, false, false, false}, {}},
  };
  for (const auto& c : cases) {
    DeviceState d;
    c.set(d);
    input::InputState s = sample(d);
    // The expected answer without a player is built from the four per-player ones, so the union
    // rule is tested in each case. Where the keyboard and pad 2 both hold LEFT, players 1 and 3
    // hold it, but only player 1 pressed it.
    bool any_held = false, any_pressed = false, any_released = false;
    for (int p = 1; p <= 4; ++p) {
      EXPECT_EQ(s.held(c.action, p), c.held[p - 1]) << c.what << ", player " << p;
      EXPECT_EQ(s.pressed(c.action, p), c.pressed[p - 1]) << c.what << ", player " << p;
      EXPECT_EQ(s.released(c.action, p), c.released[p - 1]) << c.what << ", player " << p;
      // No other action moves for anyone.
      for (int a = 1; a <= ACTION_COUNT; ++a)
        if (a != c.action) EXPECT_FALSE(s.held(a, p) || s.pressed(a, p) || s.released(a, p)) << c.what << " " << a;
      any_held = any_held || c.held[p - 1];
      any_pressed = any_pressed || c.pressed[p - 1];
      any_released = any_released || c.released[p - 1];
    }
    EXPECT_EQ(s.held(c.action), any_held) << c.what;
    EXPECT_EQ(s.pressed(c.action), any_pressed) << c.what;
    EXPECT_EQ(s.released(c.action), any_released) << c.what;
    // Player numbers outside 1 to 4 hold nothing. The last value is 1 in its low 32 bits and would
    // pass for player 1 if it were narrowed first.
    for (long long p : {0LL, 5LL, -1LL, 1LL + (1LL << 32)}) EXPECT_FALSE(s.held(c.action, p)) << c.what << " " << p;
    EXPECT_FALSE(s.held(0, 1));
    EXPECT_FALSE(s.held(8, 1));
  }
}

TEST(Input, AxesReadPastTheDeadZoneForOnePlayerOrTheFurthestPad) {
  // Up to 0.3 in either direction reads as 0, and the remaining 0.7 is stretched so that motion
  // starts from zero without a jump: 0.31 gives 0.01 / 0.7 and 0.65 gives 0.35 / 0.7 = 0.5. Input
  // beyond 1 is clamped, and NaN counts as no movement.
  struct Zone {
    float in, out;
  } zones[] = {{0, 0},          {0.3f, 0},     {-0.3f, 0},   {0.31f, 0.01f / 0.7f}, {0.65f, 0.5f},
               {-0.65f, -0.5f}, {1, 1},        {-1, -1},     {1.5f, 1},             {std::nanf(""), 0}};
  for (const auto& z : zones) EXPECT_NEAR(dead_zone(z.in), z.out, 1e-6) << z.in;

  DeviceState d;
  d.pads[0] = pad("Xbox Wireless Controller");
  d.pads[0].axes = {0.65f, -1, 0, 0, 0.2f, 1};
  d.pads[2] = pad("Pro Controller");
  d.pads[2].axes = {-1, 0.2f, 0.3f, 0.65f, 0.65f, 0};
  // Every axis is at full tilt but the pad is not available. If it were read, player 4 and the
  // queries without a player would show it.
  d.pads[3].axes = {1, 1, 1, 1, 1, 1};  // not connected
  input::InputState s = sample(d);
  using A = std::array<float, 2>;
  // Without a player, each axis is taken from the pad that pushes it furthest, regardless of sign.
  // On the left stick, x is 0.5 on pad 0 and -1 on pad 2, while y is -1 on pad 0 and 0 on pad 2.
  // The result (-1, -1) is a position that neither pad reports.
  struct Case {
    Stick stick;
    std::optional<long long> player;
    A value;
  } cases[] = {
      {Stick::left, 1, {0.5f, -1}},         {Stick::left, 3, {-1, 0}},  {Stick::right, 3, {0, 0.5f}},
      {Stick::triggers, 1, {0, 1}},         {Stick::triggers, 3, {0.5f, 0}},
      {Stick::left, 2, {0, 0}},             {Stick::left, 4, {0, 0}},   {Stick::left, 5, {0, 0}},
      {Stick::left, 0, {0, 0}},
      {Stick::left, std::nullopt, {-1, -1}},  // x from pad 2, y from pad 0
      {Stick::right, std::nullopt, {0, 0.5f}}, {Stick::triggers, std::nullopt, {0.5f, 1}},
  };
  for (const auto& c : cases) {
    const A v = s.axis(c.stick, c.player);
    // value_or(-1) only prints a number for the cases without a player.
    EXPECT_NEAR(v[0], c.value[0], 1e-6) << static_cast<int>(c.stick) << " player " << c.player.value_or(-1);
    EXPECT_NEAR(v[1], c.value[1], 1e-6) << static_cast<int>(c.stick) << " player " << c.player.value_or(-1);
  }
  EXPECT_EQ(sample(DeviceState{}).axis(Stick::left, std::nullopt), (A{0, 0}));
  EXPECT_EQ(stick_named("left"), Stick::left);
  EXPECT_EQ(stick_named("right"), Stick::right);
  EXPECT_EQ(stick_named("triggers"), Stick::triggers);
  // Stick names are matched exactly, including case, and an unknown one gives nullopt and no
  // default stick.
  EXPECT_EQ(stick_named("LEFT"), std::nullopt);
  EXPECT_EQ(stick_named(""), std::nullopt);
}

// Raw keys, prompt labels and the keymap file's key names describe one set
// of keys: every key a player can bind is one a game can query and label.
TEST(Input, EveryStorableKeyHasAConstantAndEveryConstantALabel) {
  std::set<int> constants, labelled;
  for (const auto& k : KEY_CONSTANTS) constants.insert(k.code);
  for (const auto& k : KEY_LABELS) labelled.insert(k.code);
  // Comparing the sets checks both directions: a constant without a label fails, and so does a
  // label without a constant.
  EXPECT_EQ(labelled, constants);
  int storable = 0;
  for (int code = 0; code < input_device::KEY_CODE_COUNT; ++code) {
    // key_label is empty for codes the keymap cannot store, so the loop leaves those out.
    if (!keymap::key_label(code)) continue;
    ++storable;
    EXPECT_TRUE(key_constant_index(code)) << *keymap::key_label(code);
    EXPECT_STRNE(short_key_label(code), "?") << *keymap::key_label(code);
  }
  // Pins the number of keys a player can bind. It also proves that the loop above did find keys to
  // check.
  EXPECT_EQ(storable, 58);
  // These keys must be available as raw keys whether or not the keymap can store them.
  for (int code : {KEY_F1, KEY_F12, KEY_ENTER, KEY_BACKSPACE, KEY_ESCAPE, KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT,
                   KEY_LEFT_CONTROL, KEY_RIGHT_CONTROL, KEY_LEFT_ALT, KEY_RIGHT_ALT})
    EXPECT_TRUE(key_constant_index(code)) << code;
}

// Control characters are dropped because they reach games as keys; 0xA0 is the first value after
// that range and stays. 0xD800 is a surrogate and 0x110000 lies just past the last code point, so
// neither has a UTF-8 form. Dropping them keeps the characters around them.
TEST(Input, TypedCharactersBecomeUtf8TextWithoutControlCharacters) {
  struct Case {
    std::vector<char32_t> typed;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{'H', 'i', ' ', '!'}, "Hi !"},
      {{'a', 'a', 'a'}, "aaa"},                                 // a held key's repeats
      {{0xE9, 0x20AC, 0x1F600}, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},  // two, three and four bytes
      {{'\b', '\r', '\n', '\t', 0x1B, 'x', 0x7F, 0x85, 0xA0}, "x\xC2\xA0"},  // C0, DEL and C1 are keys
      {{0xD800, 'y', 0x110000}, "y"},                           // not characters
  };
  for (const auto& c : cases) {
    DeviceState d;
    // Order and repeats are kept as they were typed, so three times a stays "aaa".
    d.typed = c.typed;
    EXPECT_EQ(sample(d).text, c.text) << c.typed.size() << " characters";
  }
}

TEST(Input, WheelIsTheFramesMovement) {
  DeviceState d;
  d.wheel = {-1, 2.5f};
  // Both axes pass through with sign and fraction intact; no dead zone or rounding applies to the
  // wheel.
  EXPECT_EQ(sample(d).wheel, (std::array<float, 2>{-1, 2.5f}));
  EXPECT_EQ(sample(DeviceState{}).wheel, (std::array<float, 2>{0, 0}));
}

// visible is what scripts read back, and take hands over the pending change. They are separate so
// that a caller acts on a change once, while reads keep answering after it was taken.
TEST(Input, CursorRequestReadsBackAtOnceAndIsTakenOnce) {
  input::CursorRequest c;
  EXPECT_TRUE(c.visible);
  EXPECT_EQ(c.take(), std::nullopt);
  c.set_visible(false);
  EXPECT_FALSE(c.visible);
  // Visibility is back where it started, but a request is still pending: take returns true here,
  // not nullopt, since it does not compare with the earlier state.
  c.set_visible(!c.visible);  // a toggle reads back consistently in the same frame
  EXPECT_TRUE(c.visible);
  EXPECT_EQ(c.take(), true);
  EXPECT_EQ(c.take(), std::nullopt);
  EXPECT_TRUE(c.visible);
}

// A button of the player's own replaces the action's default buttons on every
// pad, and takes itself away from the action it was a default of.
TEST(Input, PadBindingsFollowTheButtonsOfTheKeymap) {
  // Button numbers here are positions, as in the pad data: 8 is west and 11 the right shoulder.
  // Both are a second default of another action, which keeps its first.
  keymap::Keymap km;
  km.buttons[ACTION_BTN1 - 1] = 8;   // BTN1 on west, BTN3's second default
  km.buttons[ACTION_LEFT - 1] = 11;  // LEFT on the right shoulder, BTN2's second default
  struct Case {
    const char* name;
    int button;
    std::string held;
  } cases[] = {
      {"Xbox Wireless Controller", 8, "BTN1"},                  // west: no longer BTN3's
      {"Xbox Wireless Controller", 7, ""},                      // south: BTN1's default, replaced
      {"Xbox Wireless Controller", 9, ""},                      // left shoulder: BTN1's other default
      {"Xbox Wireless Controller", 5, "BTN3"},                  // north: BTN3 keeps its first default
      {"Xbox Wireless Controller", 11, "LEFT"},
      {"Xbox Wireless Controller", 6, "BTN2"},                  // east: BTN2 keeps its first default
      {"Xbox Wireless Controller", 4, ""},                      // d-pad left: replaced
      {"Nintendo Switch Pro Controller", 8, "BTN1"},            // the same button on every family
      {"Nintendo Switch Pro Controller", 6, ""},                // Nintendo's BTN1 default, replaced
      {"Nintendo Switch Pro Controller", 7, "BTN2"},
  };
  for (const auto& c : cases) {
    DeviceState d;
    d.pads[1] = pad(c.name);
    // Each case presses one button on a fresh frame whose last source is the keyboard, so a
    // gamepad source afterwards can only come from that button.
    d.pads[1].down[c.button] = d.pads[1].pressed[c.button] = true;
    input::InputState s = sample(d, km);
    EXPECT_EQ(held_names(s), c.held) << c.name << " button " << c.button;
    EXPECT_EQ(s.actions_pressed, s.actions_down) << c.name << " button " << c.button;
    // A bound button makes the pad the source; one bound to nothing does not.
    EXPECT_EQ(s.last_source_gamepad, !c.held.empty()) << c.name << " button " << c.button;
  }
  // The stick still moves LEFT; releases follow the same buttons.
  DeviceState d;
  d.pads[0] = pad("Xbox Wireless Controller");
  // LEFT has its own button, yet the stick still works: button bindings replace buttons, not the
  // axis.
  d.pads[0].axes = {-0.9f, 0};
  d.pads[0].released[8] = true;
  d.pads[0].released[7] = true;
  input::InputState s = sample(d, km);
  EXPECT_EQ(held_names(s), "LEFT");
  // West now belongs to BTN1, so its release counts. South was BTN1's default and is bound to
  // nothing, so letting it go adds no bit.
  EXPECT_EQ(s.actions_released, 1u << (ACTION_BTN1 - 1));
  // BTN3 had north and west by default. West went to BTN1, which leaves one button.
  EXPECT_EQ(effective_buttons(km, ACTION_BTN3, gamepad::GamepadFamily::Xbox).count, 1);
  // An action number outside the range gives an empty list, so a caller can loop over it without a
  // check of its own.
  EXPECT_TRUE(effective_buttons(km, 0, gamepad::GamepadFamily::Xbox).empty());
}

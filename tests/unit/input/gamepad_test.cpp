/*
 * Pins down the text players see for their controls: which family a device name belongs to, what
 * label each button, axis and key gets, and what the keyboard and gamepad binding columns contain.
 * Most tests build a Keymap by hand, pass it with a family to mapping_for and binding_columns, and
 * compare strings, so no device is polled. The two functions have to agree on the same keymap: an
 * action without a binding is nullopt in the first and an empty string in the second. The probe
 * test differs in that its updates build on one another and depend on their order.
 */
#include "input/gamepad.hpp"

#include <gtest/gtest.h>
#include <raylib.h>

#include "input/input.hpp"
#include "input/keymap_json.hpp"

using input_device::PadState;
using namespace gamepad;
using namespace input;

// Matching ignores case, and "ps" does not count when it follows another letter: "ps3 pad" is
// PlayStation, while "GPS Receiver Pad" falls through to Xbox. Xbox is also the answer for names
// that match nothing, such as "8BitDo Pro 2" or the empty name.
TEST(Gamepad, FamilyFromName) {
  struct Case {
    const char* name;
    gamepad::GamepadFamily family;
  } cases[] = {
      {"DualSense Wireless Controller", gamepad::GamepadFamily::PlayStation},
      {"PS4 Controller", gamepad::GamepadFamily::PlayStation},
      {"ps3 pad", gamepad::GamepadFamily::PlayStation},
      {"Sony Interactive Entertainment Wireless Controller", gamepad::GamepadFamily::PlayStation},
      {"DUALSHOCK 4", gamepad::GamepadFamily::PlayStation},
      {"Sony Switch Adapter", gamepad::GamepadFamily::PlayStation},  // PlayStation words come first
      {"Xbox Wireless Controller", gamepad::GamepadFamily::Xbox},
      {"Nintendo Switch Pro Controller", gamepad::GamepadFamily::Nintendo},
      {"Pro Controller", gamepad::GamepadFamily::Nintendo},
      {"Joy-Con (L)", gamepad::GamepadFamily::Nintendo},
      {"8BitDo Pro 2", gamepad::GamepadFamily::Xbox},
      {"GPS Receiver Pad", gamepad::GamepadFamily::Xbox},
      {"\xC3\x89PS Switch", gamepad::GamepadFamily::Nintendo},  // non-ASCII first letter: no "ps" prefix
      {"", gamepad::GamepadFamily::Xbox},
  };
  for (const auto& c : cases) EXPECT_EQ(gamepad::GamepadFamily::detect(c.name), c.family) << c.name;
  EXPECT_STREQ(gamepad::GamepadFamily(gamepad::GamepadFamily::PlayStation).name(), "PlayStation");
  // A default-constructed family is Xbox, the same fallback that detect uses.
  EXPECT_STREQ(gamepad::GamepadFamily().name(), "Xbox");
}

// The keyboard row passes a family too, Nintendo, and still expects key names: the family matters
// only once the source is a gamepad.
TEST(Gamepad, DefaultLabelsPerSourceAndFamily) {
  struct Case {
    bool gamepad;
    gamepad::GamepadFamily family;
    const char* labels[7];
  } cases[] = {
      {false, gamepad::GamepadFamily::Nintendo, {"Left", "Right", "Up", "Down", "Z", "X", "C"}},
      {true, gamepad::GamepadFamily::Xbox, {"Left", "Right", "Up", "Down", "A", "B", "Y"}},
      {true, gamepad::GamepadFamily::PlayStation, {"Left", "Right", "Up", "Down", "Cross", "Circle", "Triangle"}},
      {true, gamepad::GamepadFamily::Nintendo, {"Left", "Right", "Up", "Down", "A", "B", "X"}},
  };
  // Actions are numbered from 1, so the label of action a sits at index a - 1.
  for (const auto& c : cases)
    for (int a = 1; a <= 7; ++a)
      EXPECT_EQ(mapping_for(a, {}, c.gamepad, c.family), c.labels[a - 1])
          << c.family.name() << " gamepad=" << c.gamepad << " action " << a;
  // Both neighbours of the valid range 1 to 7 and a negative number give nullopt instead of
  // reading past the table.
  for (int bad : {0, 8, -1}) EXPECT_EQ(mapping_for(bad, {}, true, gamepad::GamepadFamily::Xbox), std::nullopt);
}

TEST(Gamepad, KeyboardLabelsFollowOverrides) {
  keymap::Keymap q;
  // overrides is indexed by action number minus one: BTN1 is action 5 and uses slot 4.
  q.overrides[ACTION_BTN1 - 1] = KEY_Q;
  EXPECT_EQ(mapping_for(ACTION_BTN1, q, false, gamepad::GamepadFamily::Xbox), "Q");
  EXPECT_EQ(mapping_for(ACTION_BTN1, q, true, gamepad::GamepadFamily::Xbox), "A");  // pads are not remapped

  // Binding Z to BTN2 takes it away from BTN1, whose first default it was. BTN1 then shows its
  // remaining default, J, in the prompt label and in the column alike.
  keymap::Keymap z;
  z.overrides[ACTION_BTN2 - 1] = KEY_Z;
  EXPECT_EQ(mapping_for(ACTION_BTN1, z, false, gamepad::GamepadFamily::Xbox), "J");
  EXPECT_EQ(mapping_for(ACTION_BTN2, z, false, gamepad::GamepadFamily::Xbox), "Z");
  auto rows = binding_columns(z, gamepad::GamepadFamily::Xbox);
  EXPECT_EQ(rows[4].keyboard, "J");
  EXPECT_EQ(rows[5].keyboard, "Z");

  // UP takes the left arrow and DOWN takes A, which are the two defaults of LEFT. LEFT is left
  // with no key at all, so its label is nullopt and its column is empty, while UP reports the key
  // it took.
  keymap::Keymap taken;
  taken.overrides[ACTION_UP - 1] = KEY_LEFT;
  taken.overrides[ACTION_DOWN - 1] = KEY_A;
  EXPECT_EQ(mapping_for(ACTION_LEFT, taken, false, gamepad::GamepadFamily::Xbox), std::nullopt);
  EXPECT_EQ(binding_columns(taken, gamepad::GamepadFamily::Xbox)[0].keyboard, "");
  EXPECT_EQ(mapping_for(ACTION_UP, taken, false, gamepad::GamepadFamily::Xbox), "Left");
}

TEST(Gamepad, BindingColumnsPerFamily) {
  // Each cell joins two bindings with a comma. On the pad side a direction reads "Left, Left"
  // because the d-pad button and the stick direction share one label.
  const char* names[7] = {"LEFT", "RIGHT", "UP", "DOWN", "BTN1", "BTN2", "BTN3"};
  const char* keyboard[7] = {"Left, A", "Right, D", "Up, W", "Down, S", "Z, J", "X, K", "C, L"};
  struct Case {
    gamepad::GamepadFamily family;
    const char* pad[7];
  } cases[] = {
      {gamepad::GamepadFamily::Xbox,
       {"Left, Left", "Right, Right", "Up, Up", "Down, Down", "A, LB", "B, RB", "Y, X"}},
      {gamepad::GamepadFamily::PlayStation,
       {"Left, Left", "Right, Right", "Up, Up", "Down, Down", "Cross, L1", "Circle, R1", "Triangle, Square"}},
      {gamepad::GamepadFamily::Nintendo, {"Left, Left", "Right, Right", "Up, Up", "Down, Down", "A, L", "B, R", "X, Y"}},
  };
  for (const auto& c : cases) {
    auto rows = binding_columns({}, c.family);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(rows[i].action, names[i]);
      EXPECT_EQ(rows[i].keyboard, keyboard[i]);
      EXPECT_EQ(rows[i].gamepad, c.pad[i]) << c.family.name() << " " << names[i];
    }
  }
}

// Unknown values give "?" and not a null pointer, so the result can be printed as it is. For axes
// the second argument is the direction: 1 on axis 1 is "Down", and 0 is no direction.
TEST(Gamepad, ButtonAndAxisLabelsForOtherValues) {
  EXPECT_STREQ(button_label(10, gamepad::GamepadFamily::Xbox), "?");  // left trigger 2 is not labelled
  EXPECT_STREQ(button_label(0, gamepad::GamepadFamily::Nintendo), "?");
  EXPECT_STREQ(button_label(-1, gamepad::GamepadFamily::PlayStation), "?");
  EXPECT_STREQ(button_label(8, gamepad::GamepadFamily::Nintendo), "Y");
  EXPECT_STREQ(axis_label(2, 1), "?");
  EXPECT_STREQ(axis_label(0, 0), "?");
  EXPECT_STREQ(axis_label(1, 1), "Down");
  EXPECT_STREQ(short_key_label(KEY_W), "W");
}

TEST(Gamepad, EveryKeyTheKeymapCanStoreHasAShortLabel) {
  // The default keys keep the labels games compare with.
  const std::pair<int, const char*> kept[] = {{KEY_A, "A"}, {KEY_Z, "Z"}, {KEY_LEFT, "Left"}, {KEY_RIGHT, "Right"},
                                              {KEY_UP, "Up"}, {KEY_DOWN, "Down"}};
  for (auto [code, label] : kept) EXPECT_STREQ(short_key_label(code), label) << code;
  const std::pair<int, const char*> more[] = {
      {KEY_SPACE, "Space"}, {KEY_TAB, "Tab"}, {KEY_ONE, "1"},     {KEY_COMMA, ","},       {KEY_PERIOD, "."},
      {KEY_B, "B"},         {KEY_Q, "Q"},     {KEY_SLASH, "/"},   {KEY_BACKSLASH, "\\"}, {KEY_PAGE_UP, "PgUp"},
      {KEY_ENTER, "Enter"}, {KEY_F5, "F5"},   {KEY_INSERT, "Ins"}, {KEY_APOSTROPHE, "'"},
  };
  for (auto [code, label] : more) EXPECT_STREQ(short_key_label(code), label) << code;
  // Walks the key codes and uses key_label to pick out those the keymap can store. Each needs a
  // real label of at most five characters, the length of "Space" and "Right".
  for (int code = 0; code < 400; ++code) {
    if (!keymap::key_label(code)) continue;
    const std::string label = short_key_label(code);
    EXPECT_NE(label, "?") << code;
    EXPECT_LE(label.size(), 5u) << code;
  }
  // The enum constants are converted to int so that the braced list has a single element type.
  for (int code : {int{KEY_CAPS_LOCK}, int{KEY_KP_1}, 0, -1, 999}) EXPECT_STREQ(short_key_label(code), "?") << code;

  // The pause menu's input test shows them too.
  keymap::Keymap space;
  space.overrides[ACTION_BTN1 - 1] = KEY_SPACE;
  EXPECT_EQ(mapping_for(ACTION_BTN1, space, false, gamepad::GamepadFamily::Xbox), "Space");
  EXPECT_EQ(binding_columns(space, gamepad::GamepadFamily::Xbox)[4].keyboard, "Space");
}

TEST(Gamepad, ProbeReportsEachChangeOnce) {
  // Builds the four pad slots from the listed ones. Slots not listed stay unavailable, and a null
  // name gives an available pad without a name.
  auto slots = [](std::initializer_list<std::pair<int, const char*>> present) {
    std::array<PadState, 4> pads;
    for (auto [i, name] : present) {
      pads[i].available = true;
      if (name) pads[i].name = name;
    }
    return pads;
  };
  using V = std::vector<std::string>;
  // One probe serves the whole test, since each report is the difference from the update before
  // it. Reordering or dropping an update changes what the later ones return.
  gamepad::GamepadProbe probe;
  EXPECT_EQ(probe.update(slots({{0, "Xbox Wireless Controller"}, {1, "PS4 Controller"}})),
            (V{"gamepad 0 connected: 'Xbox Wireless Controller' (family: Xbox)",
               "gamepad 1 connected: 'PS4 Controller' (family: PlayStation)"}));
  EXPECT_EQ(probe.update(slots({{0, "Xbox Wireless Controller"}, {1, "PS4 Controller"}})), V{});
  EXPECT_EQ(probe.update(slots({{0, "Xbox Wireless Controller"}})),
            (V{"gamepad 1 disconnected: 'PS4 Controller'"}));
  EXPECT_EQ(probe.update(slots({{0, "Xbox Wireless Controller"}})), V{});
  // A new name in a slot that stays connected is one "changed" line, not a disconnect followed by
  // a connect.
  EXPECT_EQ(probe.update(slots({{0, "Pro Controller"}})),
            (V{"gamepad 0 changed: 'Pro Controller' (family: Nintendo)"}));
  // A pad without a name is no pad as far as the report goes.
  EXPECT_EQ(probe.update(slots({{0, nullptr}, {3, nullptr}})), (V{"gamepad 0 disconnected: 'Pro Controller'"}));
  // A name on an unavailable slot does not count.
  auto stale = slots({});
  // The name is set while available stays false, so the probe must look at both. last_seen for the
  // slot also has to stay empty, or a later update would report a disconnect for this pad.
  stale[2].name = "Ghost";
  EXPECT_EQ(probe.update(stale), V{});
  EXPECT_EQ(probe.last_seen[2], std::nullopt);
}

TEST(Gamepad, PadLabelsAndColumnsFollowTheButtonsOfTheKeymap) {
  keymap::Keymap km;
  km.buttons[ACTION_BTN1 - 1] = 8;   // west
  km.buttons[ACTION_BTN2 - 1] = 5;   // north, BTN3's first default
  km.buttons[ACTION_UP - 1] = 9;     // left shoulder
  km.buttons[ACTION_DOWN - 1] = 11;  // right shoulder
  // BTN3 lost both defaults (north to BTN2, west to BTN1): no pad button is left for it.
  EXPECT_EQ(mapping_for(ACTION_BTN3, km, true, gamepad::GamepadFamily::Xbox), std::nullopt);
  EXPECT_EQ(binding_columns(km, gamepad::GamepadFamily::Xbox)[6].gamepad, "");
  // BTN1 is now on west and reads X on Xbox but Square on PlayStation: the keymap stores a button
  // position, and the family supplies its name.
  const char* xbox[7] = {"Left", "Right", "LB", "RB", "X", "Y", nullptr};
  // An own button replaces the default buttons but not the stick. UP therefore reads "LB, Up",
  // with the stick's label second, whereas BTN1 has no stick and shows a lone "X".
  const char* xbox_columns[7] = {"Left, Left", "Right, Right", "LB, Up", "RB, Down", "X", "Y", ""};
  const char* ps[7] = {"Left", "Right", "L1", "R1", "Square", "Triangle", nullptr};
  const auto rows = binding_columns(km, gamepad::GamepadFamily::Xbox);
  for (int a = 1; a <= 7; ++a) {
    // nullptr in the tables stands for an action without a label, which mapping_for reports as
    // nullopt.
    const auto want = xbox[a - 1] ? std::optional<std::string>(xbox[a - 1]) : std::nullopt;
    EXPECT_EQ(mapping_for(a, km, true, gamepad::GamepadFamily::Xbox), want) << a;
    const auto want_ps = ps[a - 1] ? std::optional<std::string>(ps[a - 1]) : std::nullopt;
    EXPECT_EQ(mapping_for(a, km, true, gamepad::GamepadFamily::PlayStation), want_ps) << a;
    EXPECT_EQ(rows[a - 1].gamepad, xbox_columns[a - 1]) << a;
  }
  // The keyboard side is untouched by the buttons.
  EXPECT_EQ(mapping_for(ACTION_BTN1, km, false, gamepad::GamepadFamily::Xbox), "Z");
  EXPECT_EQ(rows[4].keyboard, "Z, J");

  // A direction whose only default button went elsewhere keeps its stick's label.
  keymap::Keymap dpad;
  dpad.buttons[ACTION_BTN1 - 1] = 4;  // d-pad left
  EXPECT_EQ(mapping_for(ACTION_LEFT, dpad, true, gamepad::GamepadFamily::Xbox), "Left");
  EXPECT_EQ(binding_columns(dpad, gamepad::GamepadFamily::Xbox)[0].gamepad, "Left");
  // BTN1 takes the name of the button it was moved to, so a face action can read "Left".
  EXPECT_EQ(mapping_for(ACTION_BTN1, dpad, true, gamepad::GamepadFamily::Nintendo), "Left");
}

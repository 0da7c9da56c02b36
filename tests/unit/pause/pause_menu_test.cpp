// The pause menu as a state machine: scripted frames of device input in,
// views, rows and requests out.
#include <gtest/gtest.h>

#include <initializer_list>
#include <variant>

#include "input/input.hpp"
#include "pause/key_config.hpp"
#include "pause/pause_menu.hpp"

namespace {

using pause_menu::PauseAction;
using pause_menu::PauseMenu;
using pause_menu::View;

// The values of raylib's KEY_ constants. Letters carry the ASCII code of their capital, so bare
// numbers further down read as letters: 81 is Q and 69 is E.
constexpr int ESC = 256, ENTER = 257, BACKSPACE = 259, DEL = 261, RIGHT = 262, LEFT = 263, DOWN = 264, UP = 265;
constexpr int F5 = 294, CAPS_LOCK = 280, LEFT_SHIFT = 340, LEFT_ALT = 342, RIGHT_ALT = 346;
constexpr int Z = 90, X = 88, P = 80;

// One frame in which `keys` went down (and are held), queued in that order.
pause_menu::FrameInput press(std::initializer_list<int> keys, std::initializer_list<int> held = {}) {
  pause_menu::FrameInput in;
  for (int k : keys) {
    in.dev.keys_pressed[k] = true;
    in.dev.keys_down[k] = true;
    // The queue keeps the order of the presses, which the arrays cannot hold; a key capture picks
    // its key by that order.
    in.pressed_keys.push_back(k);
  }
  // Down but not pressed, as for an Alt that was already held when Enter came.
  for (int k : held) in.dev.keys_down[k] = true;
  return in;
}

// Serves to let a frame pass, so that marks lasting one frame can lapse.
pause_menu::FrameInput idle() { return {}; }

// One frame in which a button of pad 0 (named `name`) went down.
pause_menu::FrameInput pad_press(int button, const char* name = "Xbox Wireless Controller") {
  pause_menu::FrameInput in;
  auto& pad = in.dev.pads[0];
  // A pad not marked available is passed over, whatever its buttons say.
  pad.available = true;
  // The name decides the pad's family, and with it whether south or east confirms.
  pad.name = name;
  pad.down[button] = true;
  pad.pressed[button] = true;
  return in;
}

// An empty result gives false, so a missing request fails the check and is never dereferenced.
template <class A>
bool is(const std::optional<PauseAction>& a) {
  return a && std::holds_alternative<A>(*a);
}

// Drives one menu frame by frame. The requests it returns are not applied: settings and keymap
// change when a test changes them, and the menu sees the new values at the next step.
class Menu : public ::testing::Test {
 protected:
  std::optional<PauseAction> step(const pause_menu::FrameInput& in, float dt = 1.0f / 60) {
    return menu.update(in, settings, keymap, dt);
  }
  // Expects a closed menu, since Escape in an open one leads back or closes it. The helpers with
  // ASSERT return void because the macro leaves by a plain return.
  void open() {
    ASSERT_FALSE(step(press({ESC})));
    ASSERT_TRUE(menu.open);
  }
  // Opens the menu and selects a main row with Down presses.
  void open_at(int row) {
    open();
    // Opening selects row 0, so `row` presses lead there, provided the keymap leaves DOWN on the
    // arrow key.
    for (int i = 0; i < row; ++i) step(press({DOWN}));
    ASSERT_EQ(menu.selected, row);
  }
  // Z is BTN1's default and confirms. The Input view starts on Test, and one Down leads to
  // Configure Keys. The keymap must leave both keys in place.
  void open_key_config() {
    open_at(pause_menu::ROW_INPUT);
    step(press({Z}));
    step(press({DOWN}));
    step(press({Z}));
    ASSERT_EQ(menu.view, View::KeyConfig);
  }
  void open_button_config() {
    open_at(pause_menu::ROW_INPUT);
    step(press({Z}));
    step(press({UP}));  // from Test up to the last row
    ASSERT_EQ(menu.input_choice, pause_menu::INPUT_BUTTONS);
    step(press({Z}));
    ASSERT_EQ(menu.view, View::ButtonConfig);
  }

  PauseMenu menu;
  settings::Settings settings;
  keymap::Keymap keymap;
};

TEST_F(Menu, OpensOnEscapePEnterAndStartButNotAltEnter) {
  struct Case {
    const char* what;
    pause_menu::FrameInput in;
    bool opens;
  } cases[] = {
      {"Escape", press({ESC}), true},
      {"P", press({P}), true},
      {"Enter", press({ENTER}), true},
      {"Start", pad_press(pause_menu::GAMEPAD_START), true},
      {"Start on a Nintendo pad", pad_press(pause_menu::GAMEPAD_START, "Nintendo Switch Pro Controller"), true},
      {"left Alt+Enter", press({ENTER}, {LEFT_ALT}), false},
      {"right Alt+Enter", press({ENTER}, {RIGHT_ALT}), false},
      {"Z", press({Z}), false},
      {"nothing", idle(), false},
  };
  for (const Case& c : cases) {
    // A menu for each case, because a case that opens it would change the start of the next.
    PauseMenu m;
    m.selected = 5;  // kept while closed, reset by opening
    EXPECT_FALSE(m.update(c.in, settings, keymap, 0.1f)) << c.what;
    EXPECT_EQ(m.open, c.opens) << c.what;
    // was_open is the state before this update, so opened_now() holds just in the frame that opens
    // the menu.
    EXPECT_FALSE(m.was_open) << c.what;
    EXPECT_EQ(m.opened_now(), c.opens) << c.what;
    if (c.opens) {
      EXPECT_EQ(m.view, View::Main) << c.what;
      EXPECT_EQ(m.selected, 0) << c.what;
    }
  }
}

// The toggle is Escape, P, Enter or Start. It leads from InputTest and KeyConfig to Input, from
// Input and ClearSave to Main, and out of Main with a Resume request. Leaving KeyConfig also drops
// the capture.
TEST_F(Menu, TheToggleLeadsBackOneLevelAndClosesFromTheMainView) {
  open();
  step(press({Z}));  // Continue: closes
  EXPECT_FALSE(menu.open);
  EXPECT_TRUE(menu.closed_now());

  open();
  EXPECT_TRUE(is<pause_menu::Resume>(step(press({ESC}))));
  EXPECT_FALSE(menu.open);
  EXPECT_TRUE(menu.closed_now());
  // One frame later the menu was closed before the update too, so closed_now() has to be false
  // again.
  EXPECT_FALSE(step(idle()));
  EXPECT_FALSE(menu.closed_now());

  open_at(pause_menu::ROW_INPUT);
  step(press({Z}));
  EXPECT_EQ(menu.view, View::Input);
  EXPECT_FALSE(step(press({P})));
  EXPECT_EQ(menu.view, View::Main);
  // Coming back keeps the row from which the view was entered; the Z below relies on that.
  EXPECT_EQ(menu.selected, pause_menu::ROW_INPUT);

  step(press({Z}));
  step(press({Z}));  // Test
  EXPECT_EQ(menu.view, View::InputTest);
  EXPECT_FALSE(step(pad_press(pause_menu::GAMEPAD_START)));
  EXPECT_EQ(menu.view, View::Input);

  step(press({DOWN}));
  step(press({Z}));  // Configure Keys
  ASSERT_EQ(menu.view, View::KeyConfig);
  EXPECT_TRUE(menu.capture);
  EXPECT_FALSE(step(press({ESC})));
  EXPECT_EQ(menu.view, View::Input);
  EXPECT_FALSE(menu.capture);

  step(press({ESC}));
  // Input is still the selected row, so one Down reaches Clear Save Data.
  step(press({DOWN}));
  step(press({Z}));
  ASSERT_EQ(menu.view, View::ClearSave);
  // Enter acts as the toggle here and not as a confirm, so no save is cleared.
  EXPECT_FALSE(step(press({ENTER})));
  EXPECT_EQ(menu.view, View::Main);
  EXPECT_TRUE(menu.open);
}

TEST_F(Menu, UpAndDownWrapAroundTheEightRows) {
  open();
  // From row 0 Up goes round to the last row, and Down from there returns to the first.
  step(press({UP}));
  EXPECT_EQ(menu.selected, pause_menu::ROW_QUIT);
  step(press({DOWN}));
  EXPECT_EQ(menu.selected, pause_menu::ROW_CONTINUE);
  step(press({87}));  // W, the other default of UP
  EXPECT_EQ(menu.selected, pause_menu::ROW_QUIT);
}

TEST_F(Menu, TheScreenshotRowFollowsQuitWhereTheMenuOffersIt) {
  // The flag adds a ninth row after Quit, and wrapping has to take it in.
  menu.screenshot_row = true;
  open();
  step(press({UP}));
  EXPECT_EQ(menu.selected, pause_menu::ROW_SCREENSHOT);
  step(press({UP}));
  EXPECT_EQ(menu.selected, pause_menu::ROW_QUIT);
  // Quit to Screenshot, then round to Continue.
  step(press({DOWN}));
  step(press({DOWN}));
  EXPECT_EQ(menu.selected, pause_menu::ROW_CONTINUE);
  step(press({UP}));
  // The screenshot is of the game, so the menu closes first.
  EXPECT_TRUE(is<pause_menu::Screenshot>(step(press({Z}))));
  EXPECT_FALSE(menu.open);
}

// The results are those of rounding to the nearest fifth, halves upwards, moving one fifth and
// clamping to 0 to 1. For example 0.5 is 2.5 fifths and rounds to 3, so up gives 4 fifths, 0.8,
// and down gives 2 fifths, 0.4.
TEST(VolumeStep, SnapsToFifthsAndStaysWithinRange) {
  struct Case {
    float current;
    bool up;
    float want;
  } cases[] = {
      {0.5f, true, 0.8f},  {0.5f, false, 0.4f}, {1.0f, true, 1.0f},  {1.0f, false, 0.8f},
      {0.0f, false, 0.0f}, {0.8f, true, 1.0f},  {0.3f, true, 0.6f},  {5.0f, false, 1.0f},
      {-1.0f, true, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(pause_menu::volume_step(c.current, c.up), c.want) << c.current << c.up;
  // Exactly the float the settings file then shows as 0.800000011920929.
  EXPECT_EQ(pause_menu::volume_step(0.5f, true), 0.8f);
}

// A step is counted from the settings passed in and not from the last request. The music volume
// stays at 0.5 throughout, so Left after Right asks for 0.4, not for 0.6.
TEST_F(Menu, LeftAndRightOnTheVolumeRowsAskForTheNextStep) {
  settings.music_volume = 0.5f;
  settings.sfx_volume = 1.0f;
  open_at(pause_menu::ROW_MUSIC);
  auto a = step(press({RIGHT}));
  ASSERT_TRUE(is<pause_menu::MusicVolume>(a));
  EXPECT_EQ(std::get<pause_menu::MusicVolume>(*a).value, 0.8f);
  a = step(press({LEFT}));
  ASSERT_TRUE(is<pause_menu::MusicVolume>(a));
  EXPECT_EQ(std::get<pause_menu::MusicVolume>(*a).value, 0.4f);
  // Right wins over left in the same frame.
  a = step(press({LEFT, RIGHT}));
  ASSERT_TRUE(is<pause_menu::MusicVolume>(a));
  EXPECT_EQ(std::get<pause_menu::MusicVolume>(*a).value, 0.8f);
  EXPECT_FALSE(step(press({Z})));  // confirm does nothing on a volume row

  step(press({DOWN}));
  a = step(press({RIGHT}));
  ASSERT_TRUE(is<pause_menu::SfxVolume>(a));
  // At the top Right still sends a request, with the value unchanged.
  EXPECT_EQ(std::get<pause_menu::SfxVolume>(*a).value, 1.0f);
  a = step(press({65}));  // A, LEFT's other key
  ASSERT_TRUE(is<pause_menu::SfxVolume>(a));
  EXPECT_EQ(std::get<pause_menu::SfxVolume>(*a).value, 0.8f);

  step(press({DOWN}));
  // Left and Right do the same on this row, as there are just two states to switch between.
  EXPECT_TRUE(is<pause_menu::ToggleFullscreen>(step(press({LEFT}))));
  EXPECT_TRUE(is<pause_menu::ToggleFullscreen>(step(press({RIGHT}))));
  EXPECT_TRUE(menu.open);
}

TEST_F(Menu, ConfirmOnEachMainRow) {
  struct Case {
    int row;
    int action;  // index into PauseAction, -1 for none
    bool open;
    View view;
  } cases[] = {
      {pause_menu::ROW_CONTINUE, 0, false, View::Main},
      {pause_menu::ROW_MUSIC, -1, true, View::Main},
      {pause_menu::ROW_SFX, -1, true, View::Main},
      {pause_menu::ROW_FULLSCREEN, 3, true, View::Main},
      {pause_menu::ROW_INPUT, -1, true, View::Input},
      {pause_menu::ROW_CLEAR_SAVE, -1, true, View::ClearSave},
      {pause_menu::ROW_RESET, 4, false, View::Main},
      {pause_menu::ROW_QUIT, 7, true, View::Main},
  };
  // Each round starts from a new menu, because some rows close it or change the view.
  for (const Case& c : cases) {
    menu = PauseMenu{};
    open_at(c.row);
    // Set away from 0 so that a reset shows. Entering a view puts its own choice back to the first
    // entry and leaves the choice of the other view alone.
    menu.input_choice = 1;
    menu.clear_choice = 1;
    const auto a = step(press({Z}));
    if (c.action < 0) EXPECT_FALSE(a) << c.row;
    else ASSERT_TRUE(a && static_cast<int>(a->index()) == c.action) << c.row;
    EXPECT_EQ(menu.open, c.open) << c.row;
    EXPECT_EQ(menu.view, c.view) << c.row;
    EXPECT_EQ(menu.input_choice, c.row == pause_menu::ROW_INPUT ? 0 : 1) << c.row;
    EXPECT_EQ(menu.clear_choice, c.row == pause_menu::ROW_CLEAR_SAVE ? 0 : 1) << c.row;
  }
}

TEST_F(Menu, BackClosesTheMainView) {
  open_at(pause_menu::ROW_RESET);
  // X is BTN2's default key and means back, which in the main view resumes the game from whichever
  // row is selected.
  EXPECT_TRUE(is<pause_menu::Resume>(step(press({X}))));
  EXPECT_FALSE(menu.open);
  EXPECT_EQ(menu.selected, pause_menu::ROW_RESET);  // kept while closed
  open();
  EXPECT_EQ(menu.selected, 0);
}

TEST_F(Menu, TheInputViewFlipsBetweenTestAndConfigure) {
  // An override that differs from the defaults, so that the last check can tell a copy of the
  // player's keymap from an empty one.
  keymap.overrides[6] = 81;  // BTN3 on Q
  open_at(pause_menu::ROW_INPUT);
  step(press({Z}));
  step(press({UP, DOWN}));  // both at once flip once
  // Up alone would have wrapped from Test to the buttons entry at the end, so with both pressed it
  // is Down that counts.
  EXPECT_EQ(menu.input_choice, 1);
  step(press({UP}));
  EXPECT_EQ(menu.input_choice, 0);
  EXPECT_FALSE(step(press({X})));
  EXPECT_EQ(menu.view, View::Main);

  step(press({Z}));
  step(press({DOWN}));
  // A position left over from an earlier capture must not carry into a new one.
  menu.capture_index = 4;
  step(press({Z}));
  EXPECT_EQ(menu.view, View::KeyConfig);
  EXPECT_EQ(menu.capture_index, 0);
  ASSERT_TRUE(menu.capture);
  EXPECT_EQ(*menu.capture, keymap);
}

// Confirm, back and directions are what the player is trying out here, so none of them may leave
// the view.
TEST_F(Menu, TheInputTestShowsHeldActionsAndOnlyTheToggleLeaves) {
  open_at(pause_menu::ROW_INPUT);
  step(press({Z}));
  step(press({Z}));
  ASSERT_EQ(menu.view, View::InputTest);
  EXPECT_FALSE(step(press({X})));
  EXPECT_FALSE(step(press({Z, DOWN, LEFT})));
  EXPECT_EQ(menu.view, View::InputTest);

  // Down without a press: the view shows held actions, not new presses.
  pause_menu::FrameInput hold;
  hold.dev.keys_down[X] = true;
  step(hold);
  const std::array<bool, 7> btn2 = {false, false, false, false, false, true, false};
  EXPECT_EQ(menu.held, btn2);
  step(pad_press(5));  // north: BTN3 on an Xbox pad
  EXPECT_TRUE(menu.held[6]);
  // The list is rebuilt for each frame: X is no longer down, so BTN2 goes dark as BTN3 lights up.
  EXPECT_FALSE(menu.held[5]);
  EXPECT_EQ(menu.view, View::InputTest);
}

// An accepted key goes to overrides[capture_index] and moves the index on by one. The seventh ends
// the capture, hands over the finished keymap and switches to the input test, where it can be
// tried.
TEST_F(Menu, ACaptureOfSevenKeysReturnsTheNewKeymapAndShowsTheInputTest) {
  open_key_config();
  const int keys[7] = {81, 69, 84, 89, 85, 73, 79};  // Q E T Y U I O
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(step(press({keys[i]})));
    EXPECT_EQ(menu.capture_index, i + 1);
  }
  const auto a = step(press({keys[6]}));
  ASSERT_TRUE(is<pause_menu::Keymap>(a));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(std::get<pause_menu::Keymap>(*a).keymap.overrides[i], keys[i]) << i;
  EXPECT_EQ(menu.view, View::InputTest);
  EXPECT_FALSE(menu.capture);
  EXPECT_TRUE(menu.open);
}

// A known key that cannot bind is skipped and the search goes on, so Caps Lock before Space yields
// Space. A code raylib does not know ends the search, so 161 before Q yields nothing.
TEST(KeyCandidate, SkipsKeysThatNeverBindAndStopsAtAnUnknownCode) {
  struct Case {
    std::vector<int> queue;
    std::optional<int> want;
  } cases[] = {
      {{}, std::nullopt},
      {{F5}, std::nullopt},
      {{ENTER}, std::nullopt},
      {{LEFT_SHIFT}, std::nullopt},
      {{347}, std::nullopt},        // right Super
      {{CAPS_LOCK}, std::nullopt},  // no name
      {{290, 301, BACKSPACE, DEL, ESC, 81}, 81},
      {{CAPS_LOCK, 32}, 32},        // Space
      {{81, 69}, 81},               // the first one counts
      {{161, 81}, std::nullopt},    // raylib knows no key 161
      {{260}, 260},                 // Insert has a name
      {{348}, std::nullopt},        // the menu key has none
  };
  for (const Case& c : cases) EXPECT_EQ(key_config::candidate(c.queue), c.want) << testing::PrintToString(c.queue);
}

// A capture starts from a copy of the player's keymap, so actions that have not come up yet still
// hold their old keys, and those keys count as taken.
TEST_F(Menu, IgnoredKeysAndDuplicatesDoNotAdvanceTheCapture) {
  keymap.overrides[6] = 79;  // BTN3 kept O from an earlier remap
  open_key_config();
  for (int k : {F5, ENTER, LEFT_SHIFT, CAPS_LOCK}) {
    EXPECT_FALSE(step(press({k}))) << k;
    EXPECT_EQ(menu.capture_index, 0) << k;
    EXPECT_EQ(menu.view, View::KeyConfig) << k;
  }
  EXPECT_FALSE(step(press({79})));  // O is BTN3's, still in the working keymap
  EXPECT_EQ(menu.capture_index, 0);
  step(press({81}));
  EXPECT_EQ(menu.capture_index, 1);
  EXPECT_FALSE(step(press({81})));  // Q is LEFT's now
  EXPECT_EQ(menu.capture_index, 1);
  // The refused key must leave RIGHT, the action now being asked for, without an override.
  EXPECT_FALSE(menu.capture->overrides[1]);
}

TEST_F(Menu, BackspaceStepsBackOneActionAndClearsIt) {
  open_key_config();
  // At the first action the index stays at 0 and does not go negative.
  step(press({BACKSPACE}));  // nothing to undo
  EXPECT_EQ(menu.capture_index, 0);
  step(press({81}));
  step(press({69}));
  ASSERT_EQ(menu.capture_index, 2);
  // Backspace wins over a key pressed in the same frame.
  step(press({BACKSPACE, 84}));
  // The index falls from 2 to 1. Had T been taken as well, it would be back at 2.
  EXPECT_EQ(menu.capture_index, 1);
  // Clearing the override is what frees E. Otherwise the next press of it would be refused as a
  // duplicate.
  EXPECT_FALSE(menu.capture->overrides[1]);
  EXPECT_EQ(menu.capture->overrides[0], 81);
  step(press({69}));  // E is free again
  EXPECT_EQ(menu.capture_index, 2);
}

TEST_F(Menu, DeleteRestoresTheDefaultsAtOnce) {
  keymap.overrides[0] = 81;
  open_key_config();
  step(press({69}));
  // Delete wins over T in the same frame. It discards the stored Q as well as the E just captured,
  // and ends the capture without asking for the remaining actions.
  const auto a = step(press({DEL, 84}));
  ASSERT_TRUE(is<pause_menu::Keymap>(a));
  EXPECT_EQ(std::get<pause_menu::Keymap>(*a).keymap, keymap::Keymap{});
  EXPECT_EQ(menu.view, View::InputTest);
  EXPECT_FALSE(menu.capture);
}

TEST_F(Menu, PIsAKeyLikeTheOthersDuringACapture) {
  open_key_config();
  // Outside a capture P is a toggle and would leave the view; here it has to be free to bind.
  EXPECT_FALSE(step(press({P})));
  EXPECT_EQ(menu.view, View::KeyConfig);
  EXPECT_EQ(menu.capture_index, 1);
  EXPECT_EQ(menu.capture->overrides[0], P);
}

TEST_F(Menu, EscapeOrStartCancelACaptureWithoutARequest) {
  // A keyboard and a pad must both be able to get out, since either may be the device at hand.
  for (const pause_menu::FrameInput& cancel : {press({ESC}), pad_press(pause_menu::GAMEPAD_START)}) {
    menu = PauseMenu{};
    open_key_config();
    step(press({81}));
    step(press({69}));
    // The two keys already taken vanish with the capture, and the missing request means the caller
    // has nothing to store.
    EXPECT_FALSE(step(cancel));
    EXPECT_EQ(menu.view, View::Input);
    EXPECT_FALSE(menu.capture);
  }
}

TEST_F(Menu, TheClearSaveViewAsksOnlyOnYes) {
  open_at(pause_menu::ROW_CLEAR_SAVE);
  step(press({Z}));
  ASSERT_EQ(menu.view, View::ClearSave);
  // The view starts on No, so confirming twice in a row clears nothing.
  EXPECT_FALSE(step(press({Z})));  // No, cancel
  EXPECT_EQ(menu.view, View::Main);

  step(press({Z}));
  EXPECT_EQ(menu.clear_choice, 0);
  step(press({DOWN}));
  EXPECT_EQ(menu.clear_choice, 1);
  EXPECT_FALSE(step(press({X})));  // back
  EXPECT_EQ(menu.view, View::Main);

  step(press({Z}));
  // This leads from No to Yes, which shows that the Yes left behind by backing out was reset. Had
  // it been kept, Up would have landed on No.
  step(press({UP}));
  EXPECT_TRUE(is<pause_menu::ClearSave>(step(press({Z}))));
  EXPECT_EQ(menu.view, View::Main);
  EXPECT_TRUE(menu.open);
}

TEST_F(Menu, AGamepadAloneReachesEveryRequest) {
  settings.music_volume = 0.5f;
  // raylib's gamepad button codes, named by position because their meaning depends on the family
  // of the pad.
  const int up = 1, right = 2, down = 3, south = 7, east = 6;
  step(pad_press(pause_menu::GAMEPAD_START));
  ASSERT_TRUE(menu.open);
  step(pad_press(down));
  auto a = step(pad_press(right));
  ASSERT_TRUE(is<pause_menu::MusicVolume>(a));
  EXPECT_EQ(std::get<pause_menu::MusicVolume>(*a).value, 0.8f);
  // Four steps from Music to Clear Save Data, rows 1 to 5.
  for (int i = 0; i < 4; ++i) step(pad_press(down));
  step(pad_press(south));  // Clear Save Data
  // From No to Yes.
  step(pad_press(up));
  EXPECT_TRUE(is<pause_menu::ClearSave>(step(pad_press(south))));
  // The main view still has Clear Save Data selected, and Input is the row above it.
  step(pad_press(up));  // Input
  step(pad_press(south));
  step(pad_press(south));  // Test
  EXPECT_EQ(menu.view, View::InputTest);
  step(pad_press(pause_menu::GAMEPAD_START));
  // East means back on the default pad of these tests, and the same button confirms on the
  // Nintendo pad below.
  step(pad_press(east));  // back to the main view
  EXPECT_EQ(menu.view, View::Main);
  // On a Nintendo pad the east button confirms.
  a = step(pad_press(east, "Nintendo Switch Pro Controller"));
  EXPECT_FALSE(a);
  EXPECT_EQ(menu.view, View::Input);
  step(pad_press(pause_menu::GAMEPAD_START));
  // From Input past Clear Save Data to Reset.
  step(pad_press(down));
  step(pad_press(down));
  EXPECT_EQ(menu.selected, pause_menu::ROW_RESET);
  EXPECT_TRUE(is<pause_menu::ResetGame>(step(pad_press(south))));
  EXPECT_FALSE(menu.open);
}

// An override replaces an action's default keys in the menu as well. DOWN no longer answers to the
// arrow or to S, which leaves S free to confirm as BTN1.
TEST_F(Menu, NavigationFollowsThePlayersKeymap) {
  keymap.overrides[3] = 89;  // DOWN on Y
  keymap.overrides[4] = 83;  // BTN1 on S, DOWN's old key
  open();
  step(press({DOWN}));  // the arrow is DOWN's no more
  EXPECT_EQ(menu.selected, 0);
  for (int i = 0; i < 3; ++i) step(press({89}));
  EXPECT_EQ(menu.selected, pause_menu::ROW_FULLSCREEN);
  EXPECT_FALSE(step(press({Z})));  // nor is Z BTN1's
  EXPECT_TRUE(is<pause_menu::ToggleFullscreen>(step(press({83}))));
}

// The capture copies the whole keymap but fills in just the buttons, so the key overrides have to
// come out as they went in.
TEST_F(Menu, ACaptureOfSevenButtonsKeepsTheKeysAndShowsTheInputTest) {
  keymap.overrides[0] = 81;  // LEFT on Q stays
  open_button_config();
  EXPECT_EQ(menu.capture_index, 0);
  ASSERT_TRUE(menu.capture);
  EXPECT_EQ(*menu.capture, keymap);
  // West, east, north, south, both shoulders, d-pad up; each on the pad that pressed it.
  const int buttons[7] = {8, 6, 5, 7, 9, 11, 1};
  for (int i = 0; i < 6; ++i) {
    pause_menu::FrameInput in = pad_press(buttons[i]);
    // On odd turns the press moves to pad 2 and pad 0 is left unavailable, so a capture cannot
    // depend on the first pad.
    if (i % 2) std::swap(in.dev.pads[0], in.dev.pads[2]);
    EXPECT_FALSE(step(in)) << i;
    EXPECT_EQ(menu.capture_index, i + 1);
  }
  // A pad of another family finishes the capture; what is stored is the button's code, whatever
  // label the pad gives it.
  const auto a = step(pad_press(buttons[6], "DualSense Wireless Controller"));
  ASSERT_TRUE(is<pause_menu::Keymap>(a));
  const keymap::Keymap& got = std::get<pause_menu::Keymap>(*a).keymap;
  for (int i = 0; i < 7; ++i) EXPECT_EQ(got.buttons[i], buttons[i]) << i;
  EXPECT_EQ(got.overrides, keymap.overrides);
  EXPECT_EQ(menu.view, View::InputTest);
  EXPECT_FALSE(menu.capture);
}

// Pads are searched in order and then their buttons by code. The flags hold no order of presses,
// so with 8 and 5 down together on one pad the answer is 5, the lower code.
TEST(ButtonCandidate, TakesTheFirstBindableButtonOfThePadsInTurn) {
  struct Case {
    std::vector<std::pair<int, int>> pressed;  // pad, button
    std::optional<int> want;
  } cases[] = {
      {{}, std::nullopt},
      {{{0, 15}}, std::nullopt},           // Start cancels
      {{{0, 13}}, std::nullopt},           // Select steps back
      {{{0, 10}, {0, 12}}, std::nullopt},  // triggers have no label in every family
      {{{0, 16}, {0, 17}, {0, 14}, {0, 0}}, std::nullopt},
      {{{0, 10}, {0, 7}}, 7},
      {{{1, 9}, {0, 11}}, 11},  // pad 0 before pad 1
      {{{3, 4}}, 4},
      {{{2, 8}, {2, 5}}, 5},    // in button order
  };
  for (const Case& c : cases) {
    input_device::DeviceState d;
    for (auto [p, b] : c.pressed) {
      d.pads[p].available = true;
      d.pads[p].pressed[b] = d.pads[p].down[b] = true;
    }
    EXPECT_EQ(key_config::button_candidate(d), c.want) << testing::PrintToString(c.pressed);
  }
  input_device::DeviceState gone;  // a pad that is not available offers nothing
  gone.pads[0].pressed[7] = true;
  EXPECT_EQ(key_config::button_candidate(gone), std::nullopt);
}

TEST_F(Menu, ButtonCaptureRefusesDuplicatesAndStepsBackWithSelectOrBackspace) {
  keymap.buttons[6] = 8;  // BTN3 kept west from an earlier remap
  open_button_config();
  // Triggers and the stick button 16 cannot bind, and 13 is Select, which finds nothing to undo at
  // the first action.
  for (int b : {10, 12, 16, 13}) {
    EXPECT_FALSE(step(pad_press(b))) << b;
    EXPECT_EQ(menu.capture_index, 0) << b;
    EXPECT_EQ(menu.view, View::ButtonConfig) << b;
  }
  EXPECT_FALSE(step(press({Z})));  // keys bind nothing here
  EXPECT_FALSE(step(pad_press(8)));  // west is BTN3's, still in the working keymap
  EXPECT_EQ(menu.capture_index, 0);
  step(pad_press(7));
  step(pad_press(6));
  ASSERT_EQ(menu.capture_index, 2);
  // The check covers buttons taken during this capture as well as those from the stored keymap.
  EXPECT_FALSE(step(pad_press(7)));  // south is LEFT's now
  EXPECT_EQ(menu.capture_index, 2);
  step(pad_press(pause_menu::GAMEPAD_SELECT));
  EXPECT_EQ(menu.capture_index, 1);
  EXPECT_FALSE(menu.capture->buttons[1]);
  // Backspace on the keyboard steps back just as Select does on the pad.
  step(press({BACKSPACE}));
  EXPECT_EQ(menu.capture_index, 0);
  EXPECT_FALSE(menu.capture->buttons[0]);
  // East had been given to RIGHT and was freed by the first step back, so LEFT may take it now.
  step(pad_press(6));  // east again, now for LEFT
  EXPECT_EQ(menu.capture->buttons[0], 6);
}

TEST_F(Menu, DeleteRestoresTheDefaultButtonsAndKeepsTheKeys) {
  keymap.overrides[0] = 81;
  keymap.buttons[4] = 8;
  open_button_config();
  step(pad_press(7));
  // Both the stored west for BTN1 and the south just captured are dropped, while LEFT keeps Q:
  // Delete resets the kind of binding being configured and nothing else.
  const auto a = step(press({DEL}));
  ASSERT_TRUE(is<pause_menu::Keymap>(a));
  keymap::Keymap want;
  want.overrides[0] = 81;
  EXPECT_EQ(std::get<pause_menu::Keymap>(*a).keymap, want);
  EXPECT_EQ(menu.view, View::InputTest);
  EXPECT_FALSE(menu.capture);
}

TEST_F(Menu, EscapeOrStartCancelAButtonCaptureAndEnterOrPDoNot) {
  for (const pause_menu::FrameInput& cancel : {press({ESC}), pad_press(pause_menu::GAMEPAD_START)}) {
    menu = PauseMenu{};
    open_button_config();
    step(pad_press(7));
    // Enter and P are toggles in other views, but in a button capture keys other than Escape,
    // Backspace and Delete have no effect.
    for (int k : {ENTER, P}) {
      EXPECT_FALSE(step(press({k})));
      EXPECT_EQ(menu.view, View::ButtonConfig);
    }
    EXPECT_FALSE(step(cancel));
    EXPECT_EQ(menu.view, View::Input);
    EXPECT_FALSE(menu.capture);
  }
}

// The clock runs before the menu opens, in the opening frame and after it: 0.25 + 0.5 + 0.25 makes
// 1.
TEST_F(Menu, TimeSumsTheFrameTimesOpenOrClosed) {
  step(idle(), 0.25f);
  step(press({ESC}), 0.5f);
  step(idle(), 0.25f);
  EXPECT_FLOAT_EQ(menu.time, 1.0f);
  // The menu opened in the second step, so it was open before the third.
  EXPECT_TRUE(menu.was_open);
}

}  // namespace

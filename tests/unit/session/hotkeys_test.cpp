/*
 * Checks the modifier shortcuts and the mute toggle without a real keyboard or audio. The key
 * functions take a Keyboard of two queries, held and newly pressed, which here read two global
 * sets that a test fills before each call. The mute toggle works on settings plus an optional pair
 * of remembered volumes, which carries the state from one toggle to the next.
 */
#include "session/hotkeys.hpp"

#include <gtest/gtest.h>
#include <raylib.h>

#include <set>

namespace {

// One frame's keyboard: the keys down and those that went down in it.
std::set<int> g_down, g_pressed;
// The lambdas capture nothing and read the globals at call time, so one constant keyboard serves
// the tests. The first query is for held keys, the second for new presses; swapping them would
// break the chord cases.
const hotkeys::Keyboard kFake{[](int k) { return g_down.count(k) > 0; }, [](int k) { return g_pressed.count(k) > 0; }};

}  // namespace

TEST(Hotkeys, ChordCountsWhenItsLastKeyGoesDown) {
  struct Case {
    const char* what;
    std::set<int> down, pressed;
    bool counts;
  };
  // A newly pressed key is listed in both sets, as it is also down. Caps Lock counts as a held
  // modifier, but its own press doesn't complete a chord, unlike that of Control or Super.
  const Case cases[] = {
      {"G pressed with Left Control held", {KEY_LEFT_CONTROL, KEY_G}, {KEY_G}, true},
      {"Left Control pressed while G is held", {KEY_LEFT_CONTROL, KEY_G}, {KEY_LEFT_CONTROL}, true},
      {"Right Super pressed while G is held", {KEY_RIGHT_SUPER, KEY_G}, {KEY_RIGHT_SUPER}, true},
      {"G pressed with Caps Lock held", {KEY_CAPS_LOCK, KEY_G}, {KEY_G}, true},
      {"Caps Lock pressed while G is held", {KEY_CAPS_LOCK, KEY_G}, {KEY_CAPS_LOCK}, false},
      {"both held, neither new", {KEY_RIGHT_CONTROL, KEY_G}, {}, false},
      {"G alone", {KEY_G}, {KEY_G}, false},
      {"G with Shift or Alt", {KEY_LEFT_SHIFT, KEY_LEFT_ALT, KEY_G}, {KEY_G}, false},
      {"Control pressed without G", {KEY_LEFT_CONTROL}, {KEY_LEFT_CONTROL}, false},
      {"Control with another letter", {KEY_LEFT_CONTROL, KEY_F}, {KEY_F}, false},
  };
  for (const Case& c : cases) {
    // Both sets are replaced together so that no key carries over from the previous case.
    g_down = c.down;
    g_pressed = c.pressed;
    EXPECT_EQ(hotkeys::chord(KEY_G, kFake), c.counts) << c.what;
  }
}

// Reset's Ctrl/Cmd+R needs R itself to go down: a game key held while Ctrl
// is pressed must not restart the game.
TEST(Hotkeys, ResetLetterCountsOnlyWhenItGoesDownUnderAModifier) {
  struct Case {
    const char* what;
    std::set<int> down, pressed;
    bool counts;
  };
  // The rows with a modifier pressed while R is held are the ones chord would accept for its own
  // letter; here they must fail.
  const Case cases[] = {
      {"R pressed with Left Control held", {KEY_LEFT_CONTROL, KEY_R}, {KEY_R}, true},
      {"R pressed with Right Super held", {KEY_RIGHT_SUPER, KEY_R}, {KEY_R}, true},
      {"R pressed with Caps Lock held", {KEY_CAPS_LOCK, KEY_R}, {KEY_R}, true},
      {"both pressed in one frame", {KEY_LEFT_CONTROL, KEY_R}, {KEY_LEFT_CONTROL, KEY_R}, true},
      {"Left Control pressed while R is held", {KEY_LEFT_CONTROL, KEY_R}, {KEY_LEFT_CONTROL}, false},
      {"Left Super pressed while R is held", {KEY_LEFT_SUPER, KEY_R}, {KEY_LEFT_SUPER}, false},
      {"R alone", {KEY_R}, {KEY_R}, false},
      {"R with Shift or Alt", {KEY_LEFT_SHIFT, KEY_RIGHT_ALT, KEY_R}, {KEY_R}, false},
  };
  for (const Case& c : cases) {
    g_down = c.down;
    g_pressed = c.pressed;
    EXPECT_EQ(hotkeys::pressed_with_modifier(KEY_R, kFake), c.counts) << c.what;
  }
}

TEST(Hotkeys, MuteGoesToZeroAndBackToTheVolumesBeforeIt) {
  using V = hotkeys::Volumes;
  struct Case {
    float music, sfx;
    std::optional<V> before;  // kept by an earlier mute
    V want;
    std::optional<V> kept;
  };
  // One volume above 0 is enough to mute and remember the pair. With neither above 0, the
  // remembered pair is restored and forgotten, or 0.8 is used for both if there is none; -1 counts
  // as silent too.
  const Case cases[] = {
      {0.4f, 0.6f, std::nullopt, {0, 0}, V{0.4f, 0.6f}},
      {0, 0.3f, std::nullopt, {0, 0}, V{0, 0.3f}},
      {5, 0, V{0.1f, 0.1f}, {0, 0}, V{5, 0}},            // a newer mute keeps the newer volumes
      {0, 0, V{0.4f, 0.6f}, {0.4f, 0.6f}, std::nullopt},  // unmute
      {0, 0, V{0, 0.3f}, {0, 0.3f}, std::nullopt},
      {0, 0, std::nullopt, {0.8f, 0.8f}, std::nullopt},   // started muted
      {-1, 0, std::nullopt, {0.8f, 0.8f}, std::nullopt},
  };
  for (const Case& c : cases) {
    settings::Settings s{c.music, c.sfx, false};
    std::optional<V> before = c.before;
    EXPECT_EQ(hotkeys::mute_toggle(s, before), c.want) << c.music << " " << c.sfx;
    // The toggle updates the remembered pair through its argument, so the next press depends on
    // this value as much as on the volumes.
    EXPECT_EQ(before, c.kept) << c.music << " " << c.sfx;
  }
}

/*
 * Checks which keys reach an action once overrides are laid over the defaults: an override
 * replaces the action's own default keys, and a key that serves as an override is withdrawn from
 * the defaults of other actions.
 */
#include "input/keymap.hpp"

#include <gtest/gtest.h>
#include <raylib.h>

#include <vector>

namespace {

std::vector<int> keys(const keymap::Keymap& km, int action) {
  keymap::CodeList l = km.effective_keys(action);
  return {l.begin(), l.end()};
}

}  // namespace

TEST(Keymap, EffectiveKeysGiveOverridesPriority) {
  keymap::Keymap km;
  EXPECT_EQ(keys(km, 1), (std::vector<int>{KEY_LEFT, KEY_A}));
  EXPECT_EQ(keys(km, 7), (std::vector<int>{KEY_C, KEY_L}));

  km.overrides[4] = KEY_A;  // BTN1 takes A
  km.overrides[5] = KEY_Z;  // BTN2 takes BTN1's Z
  EXPECT_TRUE(km.is_used_as_override(KEY_A));
  EXPECT_TRUE(km.is_used_as_override(KEY_Z));
  EXPECT_FALSE(km.is_used_as_override(KEY_J));
  EXPECT_EQ(keys(km, 1), (std::vector<int>{KEY_LEFT}));
  EXPECT_EQ(keys(km, 5), (std::vector<int>{KEY_A}));
  EXPECT_EQ(keys(km, 6), (std::vector<int>{KEY_Z}));

  km.overrides[2] = KEY_LEFT;  // UP takes LEFT's other default too
  // LEFT has now lost both defaults to other actions and gets nothing in their place.
  EXPECT_TRUE(keys(km, 1).empty());

  for (int bad : {0, 8, -3}) EXPECT_TRUE(keys(km, bad).empty()) << bad;
}

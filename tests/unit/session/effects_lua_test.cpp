/*
 * Checks the effect functions scripts call against the EffectState that C++ code reads. Each test
 * installs the API into the fixture's Lua state, runs a script, and then looks at the shared
 * state, the error text or the effect table itself.
 */
#include "session/effects_lua.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "support/lua_fixture.hpp"

namespace {

class EffectApi : public lua_fixture::LuaTest {
 protected:
  // Called by each test instead of from SetUp, so that a test can first give the global effect a
  // value of its own.
  void install() { ASSERT_TRUE(effects::register_effect_api(L, state)); }
  std::shared_ptr<effects::EffectState> state = std::make_shared<effects::EffectState>();
};

TEST_F(EffectApi, CallsRecordRequestsInTheSharedState) {
  install();
  ok("effect.screen_shake(0.1, 2); effect.screen_shake(0.5, 4)");
  EXPECT_FLOAT_EQ(state->shake_time, 0.5f);
  EXPECT_EQ(state->shake_intensity, 4);
  ok("effect.flash(0.2, 8.9)");  // colours truncate toward zero
  EXPECT_EQ(state->flash_color, 8);
  ok("effect.flash(0.1, -3.0)");
  EXPECT_EQ(state->flash_color, -3);
  // The shorter second flash changes the colour but doesn't cut the time from 0.2 to 0.1.
  EXPECT_FLOAT_EQ(state->flash_time, 0.2f);
  ok("effect.hitstop(0.06); effect.slow_mo(1.5, 0.3); assert(effect.hitstop(0) == nil)");
  EXPECT_FLOAT_EQ(state->hitstop, 0.06f);
  EXPECT_FLOAT_EQ(state->slow_time, 1.5f);
  EXPECT_FLOAT_EQ(state->slow_scale, 0.3f);
}

TEST_F(EffectApi, WrongArgumentsRaiseTheWrapperErrors) {
  install();
  EXPECT_NE(fails("effect.hitstop('soon')").find("bad argument #1 to 'effect.hitstop' (number expected, got string)"),
            std::string::npos)
      << fails("effect.hitstop('soon')");
  EXPECT_NE(fails("effect.flash(1)").find("bad argument #2 to 'effect.flash' (number expected, got nil)"),
            std::string::npos)
      << fails("effect.flash(1)");
  // 2^40 is a number, so it passes the type check and is refused for its size.
  const std::string huge = fails("effect.flash(1, 2^40)");
  EXPECT_NE(huge.find("out of range"), std::string::npos) << huge;
  EXPECT_EQ(state->flash_time, 0);  // nothing recorded by a rejected call
}

TEST_F(EffectApi, ATableTheScriptMadeIsKeptAndFilled) {
  ok("effect = { mine = 1 }");
  install();
  ok("assert(effect.mine == 1 and type(effect.flash) == 'function')");
  ok("effect = 5");
  install();
  ok("assert(type(effect) == 'table' and type(effect.slow_mo) == 'function')");
}

}  // namespace

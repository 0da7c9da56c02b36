/*
 * Exercises the effect timers on bare EffectState values, with no window or running game. Requests
 * such as a shake, flash, slow motion or hitstop write into the state; advance then decays the
 * timers by one frame's time and returns whether _update may run and with what dt. flash_fill and
 * shake_offset turn what is left into a colour or an offset, so a test calls them after the
 * advance whose result it wants. The shake generator lives in the same state, which is why
 * whole-state comparison also covers randomness.
 */
#include "session/effects.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using effects::EffectState;

namespace {

// About 0.016667 s; the frame counts expected below follow from this length, so another value
// would change them.
constexpr float kFrame = 1.0f / 60.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Whether _update ran in each of `frames` frames of 1/60 s.
std::string updates(EffectState& e, int frames) {
  // Advances the caller's state for real, so the timers have moved on by `frames` frames when this
  // returns.
  std::string out;
  for (int i = 0; i < frames; ++i) out += effects::advance(e, kFrame, false).call_update ? 'u' : '.';
  return out;
}

}  // namespace

TEST(Effects, RequestsMergeLongestDurationAndLatestMagnitude) {
  struct Case {
    const char* what;
    // A plain function pointer, so the request lambdas can't capture; kNaN is usable in them
    // because it has static storage.
    void (*requests)(EffectState&);
    EffectState want;
  };
  // Builds an expected state from the defaults plus an edit. Fields the edit leaves alone are
  // therefore expected at their defaults, which makes a request that touches another effect's
  // field fail its case.
  auto state = [](auto edit) {
    EffectState e;
    edit(e);
    return e;
  };
  const Case cases[] = {
      {"short shake then long", [](EffectState& e) { effects::screen_shake(e, 0.1f, 2); effects::screen_shake(e, 0.5f, 4); },
       state([](EffectState& e) { e.shake_time = e.shake_duration = 0.5f; e.shake_intensity = 4; })},
      {"long shake then short keeps running at the new intensity",
       [](EffectState& e) { effects::screen_shake(e, 0.5f, 4); effects::screen_shake(e, 0.1f, 2); },
       state([](EffectState& e) { e.shake_time = e.shake_duration = 0.5f; e.shake_intensity = 2; })},
      {"flash 0.2 colour 8 then 0.1 colour 7", [](EffectState& e) { effects::flash(e, 0.2f, 8); effects::flash(e, 0.1f, 7); },
       state([](EffectState& e) { e.flash_time = e.flash_duration = 0.2f; e.flash_color = 7; })},
      {"slow motion 1.5 x0.3 then 0.5 x2", [](EffectState& e) { effects::slow_mo(e, 1.5f, 0.3f); effects::slow_mo(e, 0.5f, 2); },
       state([](EffectState& e) { e.slow_time = 1.5f; e.slow_scale = 2; })},
      {"hitstop keeps the longer", [](EffectState& e) { effects::hitstop(e, 0.2f); effects::hitstop(e, 0.1f); },
       state([](EffectState& e) { e.hitstop = 0.2f; })},
      {"hitstop of 0 and -1 and NaN do nothing",
       [](EffectState& e) { effects::hitstop(e, 0); effects::hitstop(e, -1); effects::hitstop(e, kNaN); }, EffectState{}},
      {"negative and NaN magnitudes count as 0",
       [](EffectState& e) { effects::screen_shake(e, 1, -3); effects::slow_mo(e, kNaN, kNaN); },
       state([](EffectState& e) { e.shake_time = e.shake_duration = 1; e.slow_scale = 0; })},
      {"a NaN time never starts a shake or flash",
       [](EffectState& e) { effects::screen_shake(e, kNaN, 5); effects::flash(e, -2, 3); },
       state([](EffectState& e) { e.shake_intensity = 5; e.flash_color = 3; })},
  };
  for (const Case& c : cases) {
    EffectState e;
    c.requests(e);
    EXPECT_EQ(e, c.want) << c.what;
  }
}

// The timer decays before the decision to skip. From 0.06 it goes to 0.0433, 0.0267 and 0.0100,
// skipping three frames; the fourth decay spends it, so that frame already runs. Deciding before
// the decay would skip four.
TEST(Effects, HitstopOfSixHundredthsSkipsExactlyThreeUpdates) {
  EffectState e;
  // Requested from _update in the first frame, which therefore ran.
  ASSERT_TRUE(effects::advance(e, kFrame, false).call_update);
  effects::hitstop(e, 0.06f);
  EXPECT_EQ(updates(e, 5), "...uu");
  // Exact comparison: a spent timer stops at 0 and doesn't keep the negative remainder of the
  // fourth decay.
  EXPECT_EQ(e.hitstop, 0);
}

TEST(Effects, SlowMotionScalesUpdateTimeAndRestoresScaleOne) {
  EffectState e;
  // 0.04 s lasts two decays with time left over: 0.0233, then 0.0067.
  effects::slow_mo(e, 0.04f, 0.3f);
  for (int i = 0; i < 2; ++i) {
    const auto step = effects::advance(e, kFrame, false);
    EXPECT_TRUE(step.call_update);
    EXPECT_FLOAT_EQ(step.dt, kFrame * 0.3f) << i;
  }
  const auto step = effects::advance(e, kFrame, false);  // the third decay spends it
  EXPECT_EQ(e.slow_time, 0);
  // Decay comes before scaling, so the frame that spends the timer already gets the full dt.
  EXPECT_EQ(e.slow_scale, 1.0f);
  EXPECT_FLOAT_EQ(step.dt, kFrame);

  // A zero-length request sets the scale, but the next decay restores 1 before any update uses it.
  effects::slow_mo(e, 0, 0.5f);
  EXPECT_EQ(e.slow_scale, 0.5f);
  EXPECT_FLOAT_EQ(effects::advance(e, kFrame, false).dt, kFrame);
  EXPECT_EQ(e.slow_scale, 1.0f);

  // Scale 0 freezes time without skipping the call; slow time runs on during a hitstop.
  effects::slow_mo(e, 1, 0);
  EXPECT_EQ(effects::advance(e, kFrame, false).dt, 0);
  effects::hitstop(e, 0.5f);
  EXPECT_FALSE(effects::advance(e, 0.25f, false).call_update);
  // The timer loses real frame time: neither the scale of 0 nor the hitstop slows it, which leaves
  // about 0.7333 s of the requested second.
  EXPECT_FLOAT_EQ(e.slow_time, 1 - kFrame - 0.25f);
}

TEST(Effects, NothingDecaysOrShakesWhilePaused) {
  EffectState e;
  effects::hitstop(e, 1);
  effects::flash(e, 1, 8);
  effects::screen_shake(e, 1, 3);
  effects::slow_mo(e, 1, 0.5f);
  // A copy taken after the requests, so the final comparison covers the running timers as well as
  // the generator state.
  const EffectState before = e;
  // Half a second would visibly shorten each of the one-second timers if the pause flag were
  // ignored.
  const auto step = effects::advance(e, 0.5f, true);
  EXPECT_FALSE(step.call_update);
  EXPECT_TRUE(effects::shake_offset(e, true).zero());
  EXPECT_EQ(e, before);  // timers and the shake generator untouched
}

TEST(Effects, FlashFillsAtARoundedFallingAlpha) {
  struct Case {
    float time, left;  // requested, remaining after the decay
    std::int32_t colour;
    Color want;
  };
  const Case cases[] = {
      {0.2f, 0.2f, 8, {255, 0, 77, 255}},
      {1.0f, 0.5f, 7, {255, 241, 232, 128}},        // 127.5 rounds away from zero
      {1.0f, 0.25f, 1, {29, 43, 83, 64}},           // 63.75
      {1.0f, 0.5f, 99, {255, 0, 255, 128}},         // out of range: magenta
      {1.0f, 0.5f, -1, {255, 0, 255, 128}},
  };
  // One advance of time - left brings the flash to the wanted remainder. Alpha is 255 * left /
  // time, so 0.5 of 1.0 gives 127.5 and then 128; the first row advances by 0 and stays at 255.
  for (const Case& c : cases) {
    EffectState e;
    effects::flash(e, c.time, c.colour);
    (void)effects::advance(e, c.time - c.left, false);
    const auto fill = effects::flash_fill(e);
    // The result is empty when there is nothing to fill, so it has to be tested before it is
    // dereferenced.
    ASSERT_TRUE(fill) << c.colour;
    EXPECT_EQ(fill->r, c.want.r) << c.colour;
    EXPECT_EQ(fill->g, c.want.g) << c.colour;
    EXPECT_EQ(fill->b, c.want.b) << c.colour;
    EXPECT_EQ(fill->a, c.want.a) << c.time << " " << c.left;
  }
  EffectState spent;
  effects::flash(spent, 0.1f, 8);
  (void)effects::advance(spent, 0.2f, false);
  // An overspent flash and one never requested both give no fill, rather than a fill with alpha 0.
  EXPECT_FALSE(effects::flash_fill(spent));
  EXPECT_FALSE(effects::flash_fill(EffectState{}));
}

TEST(Effects, ShakeFollowsTheSeededGeneratorAndShrinks) {
  // xorshift32 from 0xDEADBEEF, worked out by hand.
  EffectState e;
  effects::screen_shake(e, 1, 4);
  std::vector<std::uint32_t> states;
  std::vector<effects::Offset> offsets;
  // The state is read after each offset, so the three values also show that one call draws exactly
  // one number.
  for (int i = 0; i < 3; ++i) {
    offsets.push_back(effects::shake_offset(e, false));
    states.push_back(e.shake_rng);
  }
  EXPECT_EQ(states, (std::vector<std::uint32_t>{0x477d20b7u, 0x8e1d9142u, 0xba8c2458u}));
  // The upper 24 bits fit a float exactly and, divided by 2^24, give a fraction of a turn below 1.
  // Here 0x477d20 is 4685088, about 0.279 of a turn or 1.755 radians.
  const float angle = static_cast<float>(0x477d20b7u >> 8) / 16777216.0f * 6.2831855f;
  EXPECT_FLOAT_EQ(offsets[0].dx, 4 * std::cos(angle));
  EXPECT_FLOAT_EQ(offsets[0].dy, 4 * std::sin(angle));

  // A second session started the same way shakes the same way.
  EffectState again;
  effects::screen_shake(again, 1, 4);
  // Exact equality works because both states have the same seed, strength and untouched timer, and
  // so go through the same arithmetic.
  for (const auto& o : offsets) {
    const auto same = effects::shake_offset(again, false);
    EXPECT_EQ(same.dx, o.dx);
    EXPECT_EQ(same.dy, o.dy);
  }

  // Half-way through, the offset is half as long; spent, it is zero and the generator rests.
  (void)effects::advance(e, 0.5f, false);
  const auto half = effects::shake_offset(e, false);
  // The direction comes from the next random number, so just the length is checked: 4 * 0.5 / 1 =
  // 2.
  EXPECT_NEAR(std::hypot(half.dx, half.dy), 2.0f, 1e-5f);
  (void)effects::advance(e, 0.5f, false);
  // Read before the call, since a draw for a spent shake would change it.
  const auto rng = e.shake_rng;
  EXPECT_TRUE(effects::shake_offset(e, false).zero());
  EXPECT_EQ(e.shake_rng, rng);
}

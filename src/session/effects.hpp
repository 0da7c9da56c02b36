// Hitstop, screen shake, flash and slow motion: the requests scripts make
// through the effect table, and what the frame does with them. Plain state and
// free functions; the session owns one EffectState, shared with effect_lua.cpp.
#pragma once

#include <raylib.h>

#include <cstdint>
#include <optional>

namespace effects {

// All times in seconds. An effect is active while its remaining time is above 0.
struct EffectState {
  float hitstop = 0;
  float shake_time = 0;
  float shake_duration = 0;  // length of the running shake, the divisor of its decay
  float shake_intensity = 0;  // largest offset, in game pixels
  float flash_time = 0;
  float flash_duration = 0;
  std::int32_t flash_color = 0;  // palette index
  float slow_time = 0;
  float slow_scale = 1.0f;
  std::uint32_t shake_rng = 0xDEADBEEF;  // fixed seed: every run shakes the same way

  bool operator==(const EffectState&) const = default;
};

// The requests. Durations: the longer request wins, and a longer shake or
// flash restarts its decay. Magnitudes (intensity, colour, scale): the latest
// call wins. Negative and NaN times, intensities and scales count as 0.
void hitstop(EffectState& e, float time);
void screen_shake(EffectState& e, float time, float intensity);
void flash(EffectState& e, float time, std::int32_t color);
void slow_mo(EffectState& e, float time, float scale);

// Whether this frame calls _update, and with which dt.
struct UpdateStep {
  bool call_update = false;
  float dt = 0;
};

// One frame's update phase. Paused: nothing decays and _update is not
// called. Otherwise every timer decays by the real dt (clamped at 0, a spent
// slow motion restoring scale 1); a running hitstop then skips _update, and
// slow motion scales its dt.
UpdateStep advance(EffectState& e, float dt, bool paused);

// The colour (with its alpha) filled over the render target after _draw, or
// none when no flash runs. Out-of-range indices are magenta.
std::optional<Color> flash_fill(const EffectState& e);

// The step of the shake generator (xorshift32).
std::uint32_t xorshift(std::uint32_t x);

struct Offset {
  float dx = 0;
  float dy = 0;
  bool zero() const { return dx == 0 && dy == 0; }
};

// This frame's shake offset in game pixels, in a fresh direction each call,
// shrinking linearly over the shake. Zero, and the generator left alone,
// while paused or when no shake runs.
Offset shake_offset(EffectState& e, bool paused);

}  // namespace effects

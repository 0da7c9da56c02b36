/*
 * Keeps the timers and strengths of the four effects in one EffectState. Requests raise a timer,
 * and advance counts all four down each unpaused frame before choosing the update step. flash_fill
 * and shake_offset scale their result by the fraction of time left.
 */
#include "session/effects.hpp"

#include <algorithm>
#include <cmath>

#include "gfx/palette.hpp"

namespace effects {

namespace {

// max(v, 0) that also turns NaN into 0.
float non_negative(float v) { return v > 0 ? v : 0.0f; }

void decay(float& timer, float dt) { timer = non_negative(timer - dt); }

}  // namespace

void hitstop(EffectState& e, float time) { e.hitstop = std::max(e.hitstop, non_negative(time)); }

void screen_shake(EffectState& e, float time, float intensity) {
  const float t = non_negative(time);
  // With 0.5 s left, a request for 0.3 s keeps timer and duration, yet still replaces the
  // intensity.
  if (e.shake_time < t) e.shake_time = e.shake_duration = t;
  e.shake_intensity = non_negative(intensity);
}

void flash(EffectState& e, float time, std::int32_t color) {
  const float t = non_negative(time);
  if (e.flash_time < t) e.flash_time = e.flash_duration = t;
  e.flash_color = color;
}

void slow_mo(EffectState& e, float time, float scale) {
  e.slow_time = std::max(e.slow_time, non_negative(time));
  e.slow_scale = non_negative(scale);
}

UpdateStep advance(EffectState& e, float dt, bool paused) {
  if (paused) return {};
  decay(e.hitstop, dt);
  decay(e.shake_time, dt);
  decay(e.flash_time, dt);
  decay(e.slow_time, dt);
  if (e.slow_time == 0) e.slow_scale = 1.0f;
  // Tested after the decay: at dt 0.02 a 0.05 s hitstop skips two updates and the third runs.
  if (e.hitstop > 0) return {};
  return {true, e.slow_time > 0 ? dt * e.slow_scale : dt};
}

std::optional<Color> flash_fill(const EffectState& e) {
  if (!(e.flash_time > 0 && e.flash_duration > 0)) return std::nullopt;
  // Half the duration left gives 127.5, rounded to 128.
  const float alpha = std::min(std::round(e.flash_time / e.flash_duration * 255.0f), 255.0f);
  Color c = palette::color(e.flash_color);
  c.a = static_cast<unsigned char>(alpha);
  return c;
}

std::uint32_t xorshift(std::uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

Offset shake_offset(EffectState& e, bool paused) {
  if (paused || !(e.shake_time > 0 && e.shake_duration > 0)) return {};
  e.shake_rng = xorshift(e.shake_rng);
  // The top 24 bits, which a float holds exactly, become a fraction of a full turn, below 1.
  const float angle = static_cast<float>(e.shake_rng >> 8) / 16777216.0f * 6.2831855f;
  const float magnitude = e.shake_time / e.shake_duration * e.shake_intensity;
  return {magnitude * std::cos(angle), magnitude * std::sin(angle)};
}

}  // namespace effects

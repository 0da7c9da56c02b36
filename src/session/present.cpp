// Presentation: the render target scaled into the window, then what is drawn
// over the window rather than into the game.
#include <raylib.h>

#include "capture/indicator.hpp"
#include "gfx/palette.hpp"
#include "gfx/placement.hpp"
#include "session/effects.hpp"
#include "session/overlay.hpp"
#include "session/profiler_view.hpp"
#include "session/state.hpp"

namespace session {

namespace {

// Under a shaken image the uncovered edges show the game's background, not the bars.
void draw_shake_backdrop(const Session& s, const placement::Placement& p, effects::Offset shake) {
  if (shake.zero()) return;
  DrawRectangle(static_cast<int>(p.centre_x - p.dest_w / 2), static_cast<int>(p.centre_y - p.dest_h / 2),
                static_cast<int>(p.dest_w), static_cast<int>(p.dest_h), palette::color(s.clear_color));
}

}  // namespace

void present(Session& s, effects::Offset shake) {
  const int W = GetRenderWidth();
  const int H = GetRenderHeight();
  const float w = s.config.game_width, h = s.config.game_height;
  const auto p = placement::place(W, H, w, h, s.config.pixel_perfect);
  BeginDrawing();
  ClearBackground(BLACK);
  draw_shake_backdrop(s, p, shake);
  // The post-process shader works at window resolution, on this draw only.
  const Shader* program = s.shader->active_shader();
  if (program) BeginShaderMode(*program);
  DrawTexturePro(s.target->texture, Rectangle{0, 0, w, -h},
                 Rectangle{p.centre_x + shake.dx * p.scale, p.centre_y + shake.dy * p.scale, p.dest_w, p.dest_h},
                 Vector2{p.dest_w / 2, p.dest_h / 2}, 0, WHITE);
  if (program) EndShaderMode();
  // Only the author can fix and save; a player gets a way out.
  if (s.last_error) {
    if (s.dev) overlay::draw(s.font.get(), *s.last_error, W, H);
    else overlay::draw_for_player(s.font.get(), W, H);
  }
  if (s.recorder) indicator::draw(s.font.get(), W, s.elapsed);
  if (s.show_profiler) profiler_view::draw(s.profiler, s.font.get(), W);
  EndDrawing();
}

}  // namespace session

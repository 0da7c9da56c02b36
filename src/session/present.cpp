// Presentation: the render target scaled into the window, then what is drawn
// over the window rather than into the game.
#include <raylib.h>

#include "session/overlay.hpp"
#include "session/render.hpp"
#include "session/state.hpp"

namespace session {

void present(Session& s) {
  const int W = GetRenderWidth();
  const int H = GetRenderHeight();
  const float w = s.config.game_width, h = s.config.game_height;
  const auto p = render::place(W, H, w, h, s.config.pixel_perfect);
  BeginDrawing();
  ClearBackground(BLACK);
  // The post-process shader works at window resolution, on this draw only.
  const Shader* program = s.shader->active_shader();
  if (program) BeginShaderMode(*program);
  DrawTexturePro(s.target->texture, Rectangle{0, 0, w, -h}, Rectangle{p.centre_x, p.centre_y, p.dest_w, p.dest_h},
                 Vector2{p.dest_w / 2, p.dest_h / 2}, 0, WHITE);
  if (program) EndShaderMode();
  if (s.last_error) overlay::draw(s.font.get(), *s.last_error, W, H);
  EndDrawing();
}

}  // namespace session

// Canvases: off-screen images of palette pixels a script makes, draws into
// (gfx.draw_to) and draws like a sprite (gfx.canvas_draw), for lighting
// masks, minimaps and trails. The pixels live on the GPU, shared between the
// script's userdata and the frame that draws into them.
#pragma once

#include <raylib.h>

#include <memory>
#include <optional>

#include "base/error.hpp"
#include "gfx/gfx.hpp"
#include "gfx/gpu.hpp"
#include "gfx/view.hpp"

namespace canvas {

struct Canvas {
  std::shared_ptr<const gpu::RenderTarget> pixels;  // none once released
};

// A w by h canvas, every pixel transparent, or the driver's refusal in the
// render target's words ("creating the 99999x8 canvas failed: ...").
Result<Canvas> make(int w, int h);

int width(const Canvas& c);
int height(const Canvas& c);

// Later draws of the frame go into `c` (none: the screen again).
void draw_to(view::View& v, const Canvas* c);

// Fills the whole canvas, whatever the clip, with `colour` (none:
// transparent); the target being drawn into stays so.
void clear(view::View& v, const Canvas& c, std::optional<Color> colour);

// Draws the canvas with its top-left corner at (round(x), round(y)), as a
// sprite is drawn: moved by the camera, cut by the clip, its transparent
// pixels left out, and repainted by the frame's palette swap. Fails for the
// canvas being drawn into.
Status draw(const gfx::Context& ctx, const Canvas& c, float x, float y);

}  // namespace canvas

// Off-screen images the engine draws into (the game's render target, the
// canvases a script makes), created with the driver's limits in mind: a
// texture too large for it still gets ids, so only the framebuffer's
// completeness tells whether it can be drawn into, and the message then says
// how large the driver allows.
#pragma once

#include <string_view>

#include "base/error.hpp"
#include "gfx/gpu.hpp"

namespace targets {

// A w by h target, or "creating the {w}x{h} {what} failed: {why}". Needs the window.
Result<gpu::RenderTarget> create(int w, int h, std::string_view what);

}  // namespace targets

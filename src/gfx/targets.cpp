#include "gfx/targets.hpp"

#include <fmt/format.h>
#include <raylib.h>
#include <rlgl.h>

#include <string>

#include "gfx/gl_limits.hpp"
#include "platform/library_log.hpp"

namespace targets {

Result<gpu::RenderTarget> create(int w, int h, std::string_view what) {
  library_log::Capture capture;  // raylib's reasons go into the one message
  // Made in the middle of a frame, the target being drawn into stays so:
  // what waits in the batch goes there first, and its binding comes back.
  rlDrawRenderBatchActive();
  const unsigned drawing_into = gl_limits::bound_framebuffer();
  gpu::RenderTarget target(LoadRenderTexture(w, h));
  const bool complete = target && target->texture.id != 0 && rlFramebufferComplete(target->id);
  rlEnableFramebuffer(drawing_into);  // after the check, which binds the window's too
  if (complete) return target;
  const int largest = gl_limits::max_texture_size();
  std::string why = capture.joined();
  if (largest > 0 && (w > largest || h > largest))
    why = fmt::format("the graphics driver allows at most {} pixels on a side", largest);
  else if (why.empty())
    why = "the graphics driver refused it";
  return Error::message(fmt::format("creating the {}x{} {} failed: {}", w, h, what, why));
}

}  // namespace targets

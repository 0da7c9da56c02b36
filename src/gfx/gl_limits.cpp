#include "gfx/gl_limits.hpp"

#if defined(_WIN32)
#include <windows.h>
#endif
#include <GL/gl.h>

namespace gl_limits {

int max_texture_size() {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  return largest > 0 ? static_cast<int>(largest) : 0;
}

unsigned bound_framebuffer() {
#ifndef GL_FRAMEBUFFER_BINDING
#define GL_FRAMEBUFFER_BINDING 0x8CA6  // GL 3.0 and ES 2.0; the old gl.h lacks it
#endif
  GLint id = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &id);
  return id > 0 ? static_cast<unsigned>(id) : 0;
}

}  // namespace gl_limits

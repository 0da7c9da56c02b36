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

}  // namespace gl_limits

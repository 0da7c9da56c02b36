#include "platform/lock_keys.hpp"

#if defined(__EMSCRIPTEN__)
#include <raylib.h>
#else
#include <GLFW/glfw3.h>
#endif

namespace lock_keys {

bool caps_lock_held() {
#if defined(__EMSCRIPTEN__)
  // The browser layer reports the key's own presses and releases.
  return IsKeyDown(KEY_CAPS_LOCK);
#else
  // GLFW keeps the key's own state; raylib forces it on while the lock is.
  GLFWwindow* w = glfwGetCurrentContext();
  return w != nullptr && glfwGetKey(w, GLFW_KEY_CAPS_LOCK) == GLFW_PRESS;
#endif
}

}  // namespace lock_keys

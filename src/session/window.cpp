#include "session/window.hpp"

#include <raylib.h>

#include <utility>

#include "platform/heap.hpp"

namespace window {

Result<Window> Window::open(int width, int height, int min_width, int min_height, const std::string& title) {
  heap::keep_freed_memory();  // before the GL driver starts allocating
  SetConfigFlags(FLAG_WINDOW_RESIZABLE | FLAG_WINDOW_HIGHDPI);
  InitWindow(width, height, title.c_str());
  if (!IsWindowReady()) return Error::message("opening the window failed");
  Window w;
  w.open_ = true;
  SetTargetFPS(60);
  SetWindowMinSize(min_width, min_height);
  SetExitKey(KEY_NULL);
  return w;
}

Window::Window(Window&& o) noexcept : open_(std::exchange(o.open_, false)) {}

Window& Window::operator=(Window&& o) noexcept {
  if (this != &o) {
    if (open_) CloseWindow();
    open_ = std::exchange(o.open_, false);
  }
  return *this;
}

Window::~Window() {
  if (open_) CloseWindow();
}

}  // namespace window

#include "session/window.hpp"

#include <raylib.h>

#include <utility>

#include "platform/heap.hpp"
#include "platform/library_log.hpp"

#ifndef POMKI_FRAME_CAP
#define POMKI_FRAME_CAP 60
#endif

namespace window {

Result<Window> Window::open(int width, int height, int min_width, int min_height, const std::string& title) {
  heap::keep_freed_memory();  // before the GL driver starts allocating
#if defined(__EMSCRIPTEN__)
  // The page sizes the canvas. raylib's web backend scales a high-DPI window by
  // a factor it can only read once the window exists, which gives a 0x0 canvas.
  SetConfigFlags(0);
#else
  SetConfigFlags(FLAG_WINDOW_RESIZABLE | FLAG_WINDOW_HIGHDPI);
#endif
  {
    library_log::Capture capture;  // raylib's reasons go into the one message
    InitWindow(width, height, title.c_str());
    if (!IsWindowReady()) {
      const std::string why = capture.joined();
      return Error::message(why.empty() ? "opening the window failed" : "opening the window failed: " + why);
    }
  }
  Window w;
  w.open_ = true;
  SetTargetFPS(POMKI_FRAME_CAP);
  SetWindowMinSize(min_width, min_height);
  SetExitKey(KEY_NULL);
  w.pipeline_ = batch::Pipeline::install();
  return w;
}

Window::Window(Window&& o) noexcept
    : open_(std::exchange(o.open_, false)), pipeline_(std::move(o.pipeline_)) {}

Window& Window::operator=(Window&& o) noexcept {
  if (this != &o) {
    close();
    open_ = std::exchange(o.open_, false);
    pipeline_ = std::move(o.pipeline_);
  }
  return *this;
}

Window::~Window() { close(); }

void Window::close() {
  pipeline_ = batch::Pipeline();  // its buffers live in the window's GL context
  if (open_) CloseWindow();
  open_ = false;
}

}  // namespace window

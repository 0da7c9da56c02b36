// The game's window, opened once per session. Only an open window is ever
// closed: without a display raylib reports the failure only in its log.
#pragma once

#include <string>

#include "base/error.hpp"
#include "gfx/batch.hpp"

namespace window {

class Window {
 public:
  // Opens a resizable, high-DPI window of the given size, at 60 frames per
  // second, no smaller than the game and with no exit key, drawing through a
  // pipelined render batch.
  static Result<Window> open(int width, int height, int min_width, int min_height, const std::string& title);

  Window(Window&& o) noexcept;
  Window& operator=(Window&& o) noexcept;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

 private:
  Window() = default;
  void close();
  bool open_ = false;
  batch::Pipeline pipeline_;  // released before the window closes
};

}  // namespace window

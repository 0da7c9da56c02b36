// What a _draw sets for the draws after it: the camera offset, the clip
// rectangle and the target they go into. The camera and the clip are raylib
// state (a pushed translation, the scissor test), so every drawing call
// honours them without a check of its own, and a game that sets neither
// draws exactly as before. Owned by the draw scope's caller, started and
// finished around each _draw, so the flash, the FPS overlay, the pause menu
// and the error panel never see them and always go to the frame's own target.
#pragma once

#include <raylib.h>

#include <cstdint>
#include <memory>

#include "gfx/gpu.hpp"

namespace view {

struct Rect {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
};

struct View {
  std::int32_t camera_x = 0, camera_y = 0;  // in whole pixels
  bool camera_on = false;                    // a translation is pushed
  bool clip_on = false;                      // the scissor test is on
  Rect clip;                                 // in target pixels
  // The frame's own target, active when the frame starts; none: draws cannot
  // be sent elsewhere.
  const RenderTexture2D* screen = nullptr;
  // The canvas later draws go into instead, shared so that it outlives the
  // script's last reference until the frame ends; none: the screen.
  std::shared_ptr<const gpu::RenderTarget> into;
};

// Later draws are moved by (-x, -y), rounded to whole pixels; (0, 0) is none.
void set_camera(View& v, float x, float y);
// Later draws only touch the rectangle (rounded, a negative size spanning the
// other way) of the active target; none: the whole target again.
void set_clip(View& v, float x, float y, float w, float h);
void reset_clip(View& v);

// Takes the camera and the clip off raylib, keeping what they were: before
// the target changes (raylib resets its matrices there), and after _draw.
void suspend(View& v);
// Puts them back over the target now active.
void resume(View& v);

// Later draws go into `target` (none: the screen), under the same camera and
// clip. Nothing happens without a screen to come back to.
void draw_into(View& v, std::shared_ptr<const gpu::RenderTarget> target);
// The target later draws go into, or none when the view has no screen.
const RenderTexture2D* active(const View& v);

// The state of a new frame: no camera, no clip, drawing into the screen again.
void finish(View& v);

}  // namespace view

// What a _draw sets for the draws after it: the camera offset and the clip
// rectangle. Both are raylib state (a pushed translation, the scissor test),
// so every drawing call honours them without a check of its own, and a game
// that sets neither draws exactly as before. Owned by the draw scope's
// caller, started and finished around each _draw, so the flash, the FPS
// overlay, the pause menu and the error panel never see them.
#pragma once

#include <cstdint>

namespace view {

struct Rect {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
};

struct View {
  std::int32_t camera_x = 0, camera_y = 0;  // in whole pixels
  bool camera_on = false;                    // a translation is pushed
  bool clip_on = false;                      // the scissor test is on
  Rect clip;                                 // in target pixels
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

// The state of a new frame: no camera, no clip.
void finish(View& v);

}  // namespace view

// Where the fixed-size game image lands in a window of any size: the one
// placement the presentation draws with and the mouse maps back through.
#pragma once

namespace placement {

// Where the game image lands in a window of W by H pixels.
struct Placement {
  float scale = 1;     // window pixels per game pixel, at least 1
  float dest_w = 0;    // size of the image in window pixels
  float dest_h = 0;
  float centre_x = 0;  // window centre, integer-divided
  float centre_y = 0;
};

Placement place(int window_w, int window_h, float game_w, float game_h, bool pixel_perfect);

}  // namespace placement

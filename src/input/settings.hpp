// Per-game settings the player changes in the pause menu.
#pragma once

namespace settings {

struct Settings {
  float music_volume = 0.8f;
  float sfx_volume = 0.8f;
  bool fullscreen = false;
};

}  // namespace settings

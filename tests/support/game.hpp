// Options for running a game as a user would: a real display and silent audio,
// the working directory in a temporary folder, and a file the game reports into.
#pragma once

#include <string>

#include "support/display.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace testing_support {

// Lets go of keys a game ended with still down (an xdotool key name such as
// "shift+Escape"): the display is shared by the tests of one program.
inline void release_keys(const std::string& keys) {
  ProcessOptions x;
  x.env = display_env();
  (void)run_process({"/usr/bin/xdotool", "keyup", keys}, x);
}

// cwd = dir, POMKI_TEST_OUT = dir/out.txt, plus display_env().
inline ProcessOptions game_options(const TempDir& dir) {
  ProcessOptions o;
  o.env = display_env();
  o.env["POMKI_TEST_OUT"] = (dir.path() / "out.txt").string();
  o.cwd = dir.path();
  return o;
}

}  // namespace testing_support

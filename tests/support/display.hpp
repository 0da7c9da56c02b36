// A real X display for window tests (an own Xvfb when DISPLAY is unset) and a
// silent ALSA device, shared by every test of one test program.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace testing_support {

// The environment a windowed game needs: DISPLAY and ALSA_CONFIG_PATH.
// Starts Xvfb on first use; it is stopped when the test program exits.
const std::map<std::string, std::optional<std::string>>& display_env();

}  // namespace testing_support

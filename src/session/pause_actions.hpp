// What the session does with the pause menu's requests: volumes, fullscreen,
// reset, clearing the save, the new keymap and quitting.
#pragma once

#include "pause/pause_menu.hpp"

namespace session {

struct Session;

// Carries out one request. File failures are printed; the new values stay in
// effect for the session.
void carry_out(Session& s, const pause_menu::PauseAction& action);

}  // namespace session

// Live reload and reset. In development over a project directory the running
// game follows its files: scripts run again in the same Lua state, the sprite
// sheet, sounds and music load again, and the globals stay. Reset calls _init
// again, in every mode.
#pragma once

namespace session {
struct Session;
}

namespace reload {

// The frame's reload step: while live, the file checks in their order
// (scripts, sprite sheet, sounds and music, shader); then, in every mode,
// reset when its keys were pressed.
void reload_and_reset(session::Session& s);

// While live: re-runs the entry script when the newest Lua time moved, and
// reloads the sprite sheet, sounds and music that changed. Nothing otherwise.
void check_files(session::Session& s);

// Calls the global _init, if it is a function: "reset" and the overlay
// cleared, or "_init: ..." into the overlay. Nothing else changes.
void reset(session::Session& s);

// F5, or R with Ctrl (Caps Lock counts) or Cmd held, pressed this frame;
// also the modifier pressed while R is already down. Needs an open window.
bool reset_keys_pressed();

// Start-up: the times the checks compare against, taken once the script ran.
void remember_lua_time(session::Session& s);

}  // namespace reload

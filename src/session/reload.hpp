// Live reload and reset. In development over a project directory the running
// game follows its files: scripts run again in the same Lua state, the sprite
// sheet, sounds and music load again, and the globals stay. Reset calls _init
// again, in every mode.
#pragma once

namespace session {
struct Session;
}

namespace reload {

// The frame's reload step. While live: re-runs the entry script when the
// newest Lua time moved, resets the game when a file under data/ changed,
// and reloads the sprite sheet, sounds, music and the active shader that
// changed, in that order. Nothing otherwise.
void check_files(session::Session& s);

// Calls the global _init, if it is a function: "reset" and the overlay
// cleared, or "_init: ..." into the overlay. Nothing else changes.
void reset(session::Session& s);

// Start-up: the times the checks compare against, taken once _init ran.
void remember_lua_time(session::Session& s);

}  // namespace reload

// Whether Caps Lock is physically held. raylib reports the key as held for as
// long as the lock is on, so a held-key check would make one tap of Caps Lock
// a lasting Control for the engine's hot keys.
#pragma once

namespace lock_keys {

// The key itself, not the lock. Needs an open window.
bool caps_lock_held();

}  // namespace lock_keys

// Per-game files kept in the browser's local storage (web builds only).
//
// The engine writes per-game files (save data, settings, keymap) into the data
// folder as everywhere else; in the browser that folder is memory that a reload
// forgets. Each file written there is also stored synchronously under
// "pomki:" + its path below the data folder, and restore() puts them all back
// before a game starts. Local storage rather than IndexedDB: a write is durable
// the moment pomki.save returns, and start-up needs no asynchronous sync.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/error.hpp"

namespace web_storage {

// Writes every stored file back below the data folder. Entries whose names
// would leave it are skipped.
void restore();

// Stores a copy of `file`, which lies below the data folder, holding `bytes`.
Status keep(const std::filesystem::path& file, std::string_view bytes);

// Drops the stored copy of `file`.
void forget(const std::filesystem::path& file);

}  // namespace web_storage

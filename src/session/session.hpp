// One running game: window, Lua state, render target and assets, for the life of session::run.
#pragma once

#include "project/bundle.hpp"
#include "base/error.hpp"
#include "project/vfs.hpp"

#include <optional>

namespace session {

// Builds a session over the project's files and runs its frame loop until the
// window closes or a quit is requested. Script errors never end it. With a
// debug port the debugger listens on 127.0.0.1 (desktop builds with the
// commands only).
Status run(vfs::VfsHandle vfs, bool dev, std::optional<int> debug_port = std::nullopt);
// The same for a loaded bundle, which never reloads.
Status run_bundle(bundle::Bundle bundle);

}  // namespace session

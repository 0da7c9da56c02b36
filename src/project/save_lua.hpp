// The script functions pomki.save(t) and pomki.load() over one game's save file.
#pragma once

#include <lua.hpp>

#include "base/error.hpp"
#include "project/game_id.hpp"

namespace save {

// Installs pomki.save and pomki.load, bound to `id`, into the global `pomki` table.
Status register_save_api(lua_State* L, const game_id::GameId& id);

}  // namespace save

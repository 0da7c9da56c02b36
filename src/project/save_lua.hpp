// The script functions pomki.save(t) and pomki.load() over one game's save file.
#pragma once

#include <lua.hpp>

#include <span>

#include "base/error.hpp"
#include "project/game_id.hpp"
#include "script/api_list.hpp"

namespace save {

// Installs pomki.save and pomki.load, bound to `id`, into the global `pomki` table.
Status register_save_api(lua_State* L, const game_id::GameId& id);

// The save file's functions of the pomki table, as its list declares them.
std::span<const api::Declaration> lua_functions();

}  // namespace save

// The script-facing sound functions: the sfx and music tables, each over a library shared with the session.
#pragma once

#include <lua.hpp>

#include <memory>
#include <span>

#include "script/api.hpp"
#include "script/api_list.hpp"
#include "base/error.hpp"
#include "audio/music.hpp"
#include "audio/sfx.hpp"

namespace music {

// Installs the music table's functions over the shared library; they work from any callback, _init included.
Status register_music_api(lua_State* L, std::shared_ptr<music::MusicLibrary> library);

// Every function of the music table, as its list declares it.
std::span<const api::Declaration> lua_functions();

}  // namespace music

namespace sfx {

// Installs the sfx table's functions over the shared library, from _init on.
Status register_sfx_api(lua_State* L, std::shared_ptr<SfxLibrary> library);

// Every function of the sfx table, as its list declares it.
std::span<const api::Declaration> lua_functions();

}  // namespace sfx


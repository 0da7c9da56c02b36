// The script-facing sound functions: the music table for the whole session, and sfx.play bound into each update and draw scope.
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

// Binds sfx.play(name) into the scope over the lent library; the function
// becomes unusable when the scope ends.
Status bind_play(api::Scope& scope, SfxLibrary& library);

// Every function of the sfx table, as its list declares it.
std::span<const api::Declaration> lua_functions();

}  // namespace sfx


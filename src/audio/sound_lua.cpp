#include "audio/sound_lua.hpp"

#include <string>
#include <utility>

#include "script/api_list.hpp"

namespace music {

namespace {

using Library = std::shared_ptr<MusicLibrary>;

// The music table's functions: they work from any callback, _init included.
constexpr auto MUSIC = api::table(
    "music",
    api::fn("play", "name", api::Where::session, [](const Library& l, std::string name) { l->start(name, false); }),
    api::fn("loop", "name", api::Where::session, [](const Library& l, std::string name) { l->start(name, true); }),
    api::fn("stop", "", api::Where::session, [](const Library& l) { l->stop(); }));

constexpr auto DECLARED = api::declarations(MUSIC);

}  // namespace

Status register_music_api(lua_State* L, std::shared_ptr<music::MusicLibrary> library) {
  return api::install(L, MUSIC, std::move(library));
}

std::span<const api::Declaration> lua_functions() { return DECLARED; }

}  // namespace music

namespace sfx {

namespace {

// The sfx table's functions, over the library the scope lends.
constexpr auto SFX = api::table("sfx", api::fn("play", "name", api::Where::update_and_draw,
                                               [](SfxLibrary* l, std::string name) { l->play(name); }));

constexpr auto DECLARED = api::declarations(SFX);

}  // namespace

Status bind_play(api::Scope& scope, SfxLibrary& library) { return api::bind(scope, SFX, &library); }

std::span<const api::Declaration> lua_functions() { return DECLARED; }

}  // namespace sfx

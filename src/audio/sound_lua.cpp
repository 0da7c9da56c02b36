#include "audio/sound_lua.hpp"

#include <string>
#include <utility>

namespace music {

Status register_music_api(lua_State* L, std::shared_ptr<music::MusicLibrary> library) {
  if (auto s = api::set_function(L, "music", "play", [library](std::string name) { library->start(name, false); });
      !s)
    return s;
  if (auto s = api::set_function(L, "music", "loop", [library](std::string name) { library->start(name, true); });
      !s)
    return s;
  return api::set_function(L, "music", "stop", [library]() { library->stop(); });
}

}  // namespace music

namespace sfx {

Status bind_play(api::Scope& scope, SfxLibrary& library) {
  return scope.bind("sfx", "play", [&library](std::string name) { library.play(name); });
}

}  // namespace sfx


// Entry point of the browser runtime: the page that loads it has game.pomki
// beside it; fetch it, bring back the per-game files kept in local storage, and
// play. The frame loop is the engine's own; -sASYNCIFY lets it hand control
// back to the browser while it waits for the next frame. The page's touch
// controls reach the engine through the functions exported below.
#include <emscripten.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "base/msg.hpp"
#include "input/touch_pad.hpp"
#include "platform/web_storage.hpp"
#include "project/bundle.hpp"
#include "session/session.hpp"

namespace {

constexpr const char* kGameUrl = "game.pomki";

// The page's own download of game.pomki, which shows its progress: its size
// once it has arrived, or -1 when the page does not offer one (a custom shell)
// or it failed.
EM_ASYNC_JS(int, pomki_page_game_size, (), {
  if (!Module.pomkiGame) return -1;
  try {
    var bytes = await Module.pomkiGame;
    Module.pomkiGameBytes = bytes;
    return bytes.length;
  } catch (e) {
    console.error('[pomki] fetching game.pomki: ' + e);
    return -1;
  }
});

EM_JS(void, pomki_page_game_copy, (char* out), {
  HEAPU8.set(Module.pomkiGameBytes, out);
  Module.pomkiGameBytes = null;
});

// The bytes at a URL relative to the page, or none.
std::optional<std::string> fetch(const char* url) {
  if (const int size = pomki_page_game_size(); size >= 0) {
    std::string bytes(static_cast<size_t>(size), '\0');
    pomki_page_game_copy(bytes.data());
    return bytes;
  }
  void* data = nullptr;
  int size = 0;
  int failed = 0;
  emscripten_wget_data(url, &data, &size, &failed);
  if (failed || !data) return std::nullopt;
  std::string bytes(static_cast<const char*>(data), static_cast<size_t>(size));
  std::free(data);
  return bytes;
}

}  // namespace

// Called by the page's touch controls: an action's control pressed (1) or
// released (0), every control released, the pause button tapped.
extern "C" {
EMSCRIPTEN_KEEPALIVE void pomki_touch_action(int action, int down) {
  if (down) touch_pad::shared().press(action);
  else touch_pad::shared().release(action);
}
EMSCRIPTEN_KEEPALIVE void pomki_touch_release_all() { touch_pad::shared().release_all(); }
EMSCRIPTEN_KEEPALIVE void pomki_touch_pause() { touch_pad::shared().tap_pause(); }
}

int main() {
  web_storage::restore();
  auto bytes = fetch(kGameUrl);
  if (!bytes) {
    msg::err("fetching {}: the page has no game beside it", kGameUrl);
    return 1;
  }
  auto bundle = bundle::Bundle::deserialize(*bytes);
  if (!bundle) {
    msg::err("loading bundle from {}: {}", kGameUrl, bundle.error().display());
    return 1;
  }
  if (Status status = session::run_bundle(std::move(*bundle)); !status) {
    msg::err("{}", status.error().display());
    return 1;
  }
  return 0;
}

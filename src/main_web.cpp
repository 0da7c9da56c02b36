// Entry point of the browser runtime: the page that loads it has game.pomki
// beside it; fetch it, bring back the per-game files kept in local storage, and
// play. The frame loop is the engine's own; -sASYNCIFY lets it hand control
// back to the browser while it waits for the next frame.
#include <emscripten.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "base/msg.hpp"
#include "platform/web_storage.hpp"
#include "project/bundle.hpp"
#include "session/session.hpp"

namespace {

constexpr const char* kGameUrl = "game.pomki";

// The bytes at a URL relative to the page, or none.
std::optional<std::string> fetch(const char* url) {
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

#include "session/session.hpp"

#include <raylib.h>

#include <memory>

#include "session/state.hpp"

namespace session {

Status run_bundle(bundle::Bundle bundle) {
  return run(std::make_shared<vfs::BundleBacked>(std::make_shared<const bundle::Bundle>(std::move(bundle))), false);
}

Status run(vfs::VfsHandle vfs, bool dev) {
  auto started = start(std::move(vfs), dev);
  if (!started) return started.error();
  Session& s = **started;
  while (!WindowShouldClose() && !s.quit) frame(s);
  return {};
}

}  // namespace session

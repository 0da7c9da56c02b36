#include "session/session.hpp"

#include <raylib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/msg.hpp"
#include "session/hotkeys.hpp"
#include "session/state.hpp"
#if POMKI_NATIVE_TOOLS
#include "debugger/debugger.hpp"
#endif

namespace session {

Status run_bundle(bundle::Bundle bundle) {
  return run(std::make_shared<vfs::BundleBacked>(std::make_shared<const bundle::Bundle>(std::move(bundle))), false);
}

Status run(vfs::VfsHandle vfs, bool dev, std::optional<int> debug_port) {
#if !POMKI_NATIVE_TOOLS
  if (debug_port) return Error::message("`pomki dev --debug` is not available in this build");
#endif
  std::filesystem::path root;
  if (const auto* files = dynamic_cast<const vfs::FsBacked*>(vfs.get())) root = files->root();
#if POMKI_NATIVE_TOOLS
  // The game loads main.lua and its first modules before the debugger starts.
  std::optional<debugger::EarlyChunks> early;
  if (debug_port) early.emplace();
#endif
  auto started = start(std::move(vfs), dev);
  if (!started) return started.error();
  Session& s = **started;
#if POMKI_NATIVE_TOOLS
  std::unique_ptr<debugger::Debugger> dbg;
  if (debug_port) {
    debugger::Host host;
    host.root = root;
    // Stopped, the window keeps its last frame and answers its close button.
    host.keep_alive = [] { PollInputEvents(); };
    host.closing = [&s] { return s.quit || WindowShouldClose(); };
    host.resumed = [&s] { s.hold_time = true; };
    active_lines::LoadedLines loaded = early->take();
    early.reset();  // before the debugger puts its own observer in place
    auto started_dbg =
        debugger::Debugger::start(s.L(), static_cast<std::uint16_t>(*debug_port), std::move(host), std::move(loaded));
    if (!started_dbg) return started_dbg.error();
    dbg = std::move(*started_dbg);
    msg::info("debugger listening on 127.0.0.1:{}", dbg->port());
    std::fflush(stdout);  // an editor waits for this line to attach
  }
#endif
  // For benchmarks of the profiler's cost: shown from the first frame, as if
  // F3 had been pressed (not offered to players, so not in the help).
  if (s.dev && std::getenv("POMKI_PROFILER_SHOWN") != nullptr) toggle_profiler(s);
  while (!WindowShouldClose() && !s.quit) {
#if POMKI_NATIVE_TOOLS
    if (dbg) dbg->poll();
#endif
    frame(s);
  }
  return {};
}

}  // namespace session

// Entry point: a fused game plays at once; otherwise the command line decides.
#include <csignal>

#include "project/bundle.hpp"
#include "cli/cli.hpp"
#include "base/msg.hpp"
#include "session/session.hpp"

namespace {

int exit_status(const Status& status) {
  if (status) return 0;
  msg::err("{}", status.error().display());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Printing never fails its caller: once the reader of a pipe has gone
  // (`pomki run game | head`), writes fail quietly instead of ending the game.
  // Windows has no such signal: there a write to a closed pipe just fails.
#if defined(SIGPIPE)
  std::signal(SIGPIPE, SIG_IGN);
#endif
  // A fused executable never looks at its arguments: it is the game.
  if (auto bundle = bundle::Bundle::load_from_current_exe()) return exit_status(session::run_bundle(std::move(*bundle)));

  auto parsed = cli::parse(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  return exit_status(cli::dispatch(std::get<cli::Command>(parsed)));
}

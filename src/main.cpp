// Entry point: a fused game plays at once; otherwise the command line decides.
#include <memory>

#include "bundle.hpp"
#include "cli.hpp"
#include "msg.hpp"
#include "session.hpp"
#include "vfs.hpp"

int main(int argc, char** argv) {
  // A fused executable never looks at its arguments: it is the game.
  if (auto bundle = Bundle::load_from_current_exe()) {
    auto shared = std::make_shared<const Bundle>(std::move(*bundle));
    Status status = session::run(std::make_shared<BundleBacked>(shared), false);
    if (!status) {
      msg::err("{}", status.error().display());
      return 1;
    }
    return 0;
  }

  auto parsed = cli::parse(argc, argv);
  if (const int* exit_status = std::get_if<int>(&parsed)) return *exit_status;
  Status status = cli::dispatch(std::get<cli::Command>(parsed));
  if (!status) {
    msg::err("{}", status.error().display());
    return 1;
  }
  return 0;
}

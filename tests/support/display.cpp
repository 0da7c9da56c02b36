/*
 * Builds, once per process, the environment that gives programs under test a display and a silent
 * sound device. A non-empty DISPLAY is reused; otherwise an Xvfb child is started and its display
 * number read from a pipe. Static objects hold the result and the child, which is terminated and
 * reaped when they are destroyed.
 */
#include "support/display.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

struct Xvfb {
  pid_t pid = -1;
  std::string display;
  ~Xvfb() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

std::string start_xvfb(Xvfb& x) {
  // -displayfd lets Xvfb pick a free display number and tell us which.
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  x.pid = fork();
  if (x.pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its write end, or the read loop below would never see end of file if Xvfb
  // exits without reporting.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // Also reached when fork or execlp failed, as nothing is then written to the pipe.
  if (number.empty()) throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
  return ":" + number;
}

std::string alsa_null_config() {
  // Test programs run in parallel: write a private copy, then rename it into
  // place, so no reader ever sees a half-written file.
  const auto dir = std::filesystem::temp_directory_path();
  const auto path = dir / "pomki-test-alsa-null.conf";
  // The pid keeps the private names of parallel programs apart; staying in one directory lets
  // rename replace the target in one step.
  const auto mine = dir / ("pomki-test-alsa-null.conf." + std::to_string(getpid()));
  std::ofstream(mine) << "pcm.!default { type null }\n";
  std::filesystem::rename(mine, path);
  return path.string();
}

}  // namespace

const std::map<std::string, std::optional<std::string>>& display_env() {
  // With a reused DISPLAY its pid stays -1, and the destructor kills nothing.
  static Xvfb xvfb;
  static const std::map<std::string, std::optional<std::string>> env = [] {
    std::map<std::string, std::optional<std::string>> e;
    const char* have = std::getenv("DISPLAY");
    e["DISPLAY"] = (have && *have) ? std::string(have) : start_xvfb(xvfb);
    e["ALSA_CONFIG_PATH"] = alsa_null_config();
    e["NO_COLOR"] = "1";
    return e;
  }();
  return env;
}

}  // namespace testing_support

/*
 * Forks a child whose standard streams are redirected to files, then lets the parent poll, signal
 * and reap it. The output is read back from those files, so it is available while the child runs
 * and after it ended. The stored status marks the child as reaped; from then on neither signals
 * nor the destructor touch its pid.
 */
#include "support/background_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.hpp"

namespace testing_support {

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const ProcessOptions& opts,
                                     const std::filesystem::path& output_dir)
    : out_(output_dir / "stdout.txt"), err_(output_dir / "stderr.txt") {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Own process group, so that kill(-pid_) also reaches the child's descendants in it and spares
    // the test program.
    setpgid(0, 0);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and stream buffers copied from the parent. 126 means the setup
    // failed, 127 below that execv did.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : opts.env) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execv needs a null pointer after the last argument.
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
}

void BackgroundProcess::signal(int signal) {
  // A reaped pid may be reused by the system, hence the check of status_.
  if (pid_ > 0 && !status_) kill(-pid_, signal);
}

BackgroundProcess::~BackgroundProcess() {
  if (pid_ > 0 && !status_) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// The child creates the file, so it may not exist yet; that reads as empty.
std::string BackgroundProcess::out() const { return std::filesystem::exists(out_) ? read_file(out_) : ""; }
std::string BackgroundProcess::err() const { return std::filesystem::exists(err_) ? read_file(err_) : ""; }

std::optional<int> BackgroundProcess::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Exit code 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    // Checked after waitpid, so a zero timeout still polls once.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

}  // namespace testing_support

#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

void set_env(const ProcessOptions& opts) {
  for (const auto& [name, value] : opts.env) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& opts) {
  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  // in_pipe[0] is the child's end: a terminal's slave side or a pipe's read end.
  if (opts.terminal_input) {
    if (openpty(&in_pipe[1], &in_pipe[0], nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    termios t{};
    tcgetattr(in_pipe[0], &t);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(in_pipe[0], TCSANOW, &t);
  } else if (pipe(in_pipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // A pseudo-terminal's two ends stand in for the pipe's read and write ends.
  const bool made = opts.stderr_terminal ? openpty(&err_pipe[0], &err_pipe[1], nullptr, nullptr, nullptr) == 0
                                         : pipe(err_pipe) == 0;
  if (!made) throw std::runtime_error("creating the standard error channel failed");
  if (opts.output_closed) {
    // Every write of the child then meets a closed pipe.
    close(out_pipe[0]);
    close(err_pipe[0]);
    out_pipe[0] = err_pipe[0] = -1;
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setpgid(0, 0);
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], in_pipe[0], in_pipe[1]})
      if (fd >= 0) close(fd);
    if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0) _exit(126);
    set_env(opts);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(in_pipe[0]);
  int terminal_master = -1;
  if (opts.terminal_input) {
    // Typed ahead: the terminal hands the child one line per read. The master
    // stays open until the child is gone, so nothing typed is lost.
    std::string typed = *opts.terminal_input + "\x04";
    for (size_t done = 0; done < typed.size();) {
      ssize_t n = write(in_pipe[1], typed.data() + done, typed.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    terminal_master = in_pipe[1];
  } else {
    // The child's standard input is at its end from the start, as under CI.
    close(in_pipe[1]);
  }

  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + opts.timeout;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = opts.output_closed ? 0 : 2;
  char buf[65536];
  while (open_fds > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(-pid, SIGKILL);
      break;
    }
    int n = poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      } else {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(got));
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  // With no output to wait for, wait for the child itself, within the time limit.
  while (opts.output_closed && !result.timed_out && waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
      kill(-pid, SIGKILL);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (!opts.output_closed || result.timed_out) waitpid(pid, &status, 0);
  if (terminal_master >= 0) close(terminal_master);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
  return result;
}

ProcessResult run_pomki(const std::vector<std::string>& args, const ProcessOptions& opts) {
  std::vector<std::string> argv{POMKI_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, opts);
}

}  // namespace testing_support

/*
 * Forks a child whose two output streams share one pipe, reads that pipe to its end, reaps the
 * child, and only then looks at the report pipe. Output is drained before waiting because a child
 * facing a full pipe would block and never exit.
 */
#include "export/tool_run.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tool_run {

Result<Outcome> run(const std::vector<std::string>& argv) {
  if (argv.empty()) return Error::message("nothing to run");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto fail = [&](int err) { return Error::message(argv[0] + ": " + std::strerror(err)); };

  // The child's output, and a second pipe through which a failed exec reports
  // its errno (a successful exec closes it).
  int out[2], report[2];
  // dup2 copies drop the close-on-exec flag, so the program keeps descriptors 0 to 2 but none of
  // the pipe ends.
  if (pipe2(out, O_CLOEXEC) != 0) return fail(errno);
  if (pipe2(report, O_CLOEXEC) != 0) {
    const int err = errno;
    close(out[0]);
    close(out[1]);
    return fail(err);
  }
  const pid_t child = fork();
  if (child < 0) {
    const int err = errno;
    for (int fd : {out[0], out[1], report[0], report[1]}) close(fd);
    return fail(err);
  }
  if (child == 0) {
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    execvp(args[0], args.data());
    const int err = errno;
    (void)!write(report[1], &err, sizeof err);
    // _exit skips the exit handlers and stdio buffers inherited from the parent.
    _exit(127);
  }
  // While the parent held these write ends, its reads would never see end of file.
  close(out[1]);
  close(report[1]);
  Outcome outcome;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n > 0) outcome.output.append(buf, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(out[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t got = 0;
  do got = read(report[0], &err, sizeof err);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof err)) return fail(err);
  // A child killed by signal 9 gives 137.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

}  // namespace tool_run

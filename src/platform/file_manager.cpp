#include "platform/file_manager.hpp"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace file_manager {

fs::path containing_folder(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? path : parent;
}

#if defined(_WIN32)

Status launch_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return Error::message("nothing to start");
  std::wstring params;
  for (size_t i = 1; i < argv.size(); ++i) {
    if (i > 1) params += L' ';
    params += L'"' + fs::path(argv[i]).wstring() + L'"';
  }
  const std::wstring program = fs::path(argv[0]).wstring();
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", program.c_str(), params.c_str(), nullptr, SW_SHOWNORMAL));
  if (result <= 32) return Error::message("starting " + argv[0] + " failed (code " + std::to_string(result) + ")");
  return {};
}

Status open_in_file_manager(const fs::path& path) {
  // "explore" hands the folder to Explorer itself, so no command line is parsed.
  const std::wstring folder = containing_folder(path).wstring();
  const auto result =
      reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"explore", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) return Error::message("starting explorer failed (code " + std::to_string(result) + ")");
  return {};
}

#else

namespace {

// Reads exactly one errno value, or nothing when the writer closed the pipe first.
bool read_errno(int fd, int& err) {
  size_t got = 0;
  auto* out = reinterpret_cast<char*>(&err);
  while (got < sizeof err) {
    const ssize_t n = read(fd, out + got, sizeof err - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

Status launch_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return Error::message("nothing to start");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The grandchild reports a failed exec through a pipe that a successful
  // exec closes; the child between exits at once, so the program is adopted
  // by init and never left as a zombie of ours.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return Error::message(std::string("starting ") + argv[0] + ": " + std::strerror(errno));
  const pid_t child = fork();
  if (child < 0) {
    const int err = errno;
    close(report[0]);
    close(report[1]);
    return Error::message(std::string("starting ") + argv[0] + ": " + std::strerror(err));
  }
  if (child == 0) {
    setsid();
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      close(report[0]);
      const int devnull = open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        dup2(devnull, 0);
        if (devnull > 0) close(devnull);
      }
      execvp(args[0], args.data());
      const int err = errno;
      (void)!write(report[1], &err, sizeof err);
      _exit(127);
    }
    if (grandchild < 0) {
      const int err = errno;
      (void)!write(report[1], &err, sizeof err);
    }
    _exit(0);
  }
  close(report[1]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  const bool failed = read_errno(report[0], err);
  close(report[0]);
  if (failed) return Error::message(std::string("starting ") + argv[0] + ": " + std::strerror(err));
  return {};
}

Status open_in_file_manager(const fs::path& path) {
#if defined(__APPLE__)
  const char* opener = "open";
#else
  const char* opener = "xdg-open";
#endif
  return launch_detached({opener, containing_folder(path).string()});
}

#endif

}  // namespace file_manager

#include "platform/file_manager.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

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

Started::Started(Started&& other) noexcept
    : report_(std::exchange(other.report_, -1)), name_(std::move(other.name_)), outcome_(std::move(other.outcome_)) {}

Started& Started::operator=(Started&& other) noexcept {
  if (this != &other) {
    Started gone(std::move(*this));
    report_ = std::exchange(other.report_, -1);
    name_ = std::move(other.name_);
    outcome_ = std::move(other.outcome_);
  }
  return *this;
}

#if defined(_WIN32)

Started::~Started() = default;

// The shell answers at once, so a started program has already done its part.
std::optional<Status> Started::finished() { return outcome_; }

Result<Started> launch_detached(const std::vector<std::string>& argv) {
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
  return Started(Status{});
}

Result<Started> open_in_file_manager(const fs::path& path) {
  // "explore" hands the folder to Explorer itself, so no command line is parsed.
  const std::wstring folder = containing_folder(path).wstring();
  const auto result =
      reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"explore", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) return Error::message("starting explorer failed (code " + std::to_string(result) + ")");
  return Started(Status{});
}

#else

namespace {

// What the watcher process tells through its pipe: first whether the program
// started, later how it ended. Each fits one atomic pipe write.
struct Report {
  enum Kind : int { Running, NotStarted, Exited, Signalled } kind;
  int value;  // errno, exit status or signal
};

void send(int fd, Report r) { (void)!write(fd, &r, sizeof r); }

// One whole report, or what read said: 0 when the writer closed the pipe first,
// below 0 with errno EAGAIN when a non-blocking pipe has none yet.
ssize_t receive(int fd, Report& r) {
  ssize_t n;
  do n = read(fd, &r, sizeof r);
  while (n < 0 && errno == EINTR);
  return n;
}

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

void wait_for(pid_t pid, int* status) {
  while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
}

// Runs in the watcher: starts the program, reports whether it started, waits
// for it and reports how it ended. Only async-signal-safe calls: the parent
// may have other threads.
[[noreturn]] void watch(char* const* args, int report) {
  int exec_report[2];
  if (pipe2(exec_report, O_CLOEXEC) != 0) {
    send(report, {Report::NotStarted, errno});
    _exit(0);
  }
  const pid_t program = fork();
  if (program == 0) {
    close(exec_report[0]);
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      if (devnull > 0) close(devnull);
    }
    execvp(args[0], args);
    const int err = errno;
    (void)!write(exec_report[1], &err, sizeof err);
    _exit(127);
  }
  close(exec_report[1]);
  int err = 0;
  if (program < 0 || read_errno(exec_report[0], err)) {
    send(report, {Report::NotStarted, program < 0 ? errno : err});
    if (program > 0) wait_for(program, nullptr);
    _exit(0);
  }
  send(report, {Report::Running, 0});
  int status = 0;
  wait_for(program, &status);
  send(report, WIFSIGNALED(status) ? Report{Report::Signalled, WTERMSIG(status)}
                                   : Report{Report::Exited, WEXITSTATUS(status)});
  _exit(0);
}

}  // namespace

Started::~Started() {
  if (report_ >= 0) close(report_);
}

std::optional<Status> Started::finished() {
  if (outcome_ || report_ < 0) return outcome_;
  Report r{};
  const ssize_t n = receive(report_, r);
  if (n < 0 && errno == EAGAIN) return std::nullopt;
  if (n != static_cast<ssize_t>(sizeof r)) {
    outcome_ = Error::message(name_ + " ended without saying how");
  } else if (r.kind == Report::Exited && r.value == 0) {
    outcome_ = Status{};
  } else if (r.kind == Report::Exited) {
    outcome_ = Error::message(name_ + " exited with status " + std::to_string(r.value));
  } else {
    outcome_ = Error::message(name_ + " ended by signal " + std::to_string(r.value));
  }
  close(report_);
  report_ = -1;
  return outcome_;
}

Result<Started> launch_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return Error::message("nothing to start");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto failed = [&](int err) { return Error::message(std::string("starting ") + argv[0] + ": " + std::strerror(err)); };

  // A watcher starts the program and reports through a pipe; the child in
  // between exits at once, so the watcher is adopted by init and never left
  // as a zombie of ours, whenever the program ends.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return failed(errno);
  const pid_t child = fork();
  if (child < 0) {
    const int err = errno;
    close(report[0]);
    close(report[1]);
    return failed(err);
  }
  if (child == 0) {
    setsid();
    close(report[0]);
    const pid_t watcher = fork();
    if (watcher == 0) watch(args.data(), report[1]);
    if (watcher < 0) send(report[1], {Report::NotStarted, errno});
    _exit(0);
  }
  close(report[1]);
  wait_for(child, nullptr);
  Report first{};
  if (receive(report[0], first) != static_cast<ssize_t>(sizeof first) || first.kind != Report::Running) {
    const int err = first.kind == Report::NotStarted && first.value != 0 ? first.value : ECHILD;
    close(report[0]);
    return failed(err);
  }
  // From here on the outcome is only looked at, never waited for.
  fcntl(report[0], F_SETFL, fcntl(report[0], F_GETFL) | O_NONBLOCK);
  return Started(report[0], argv[0]);
}

Result<Started> open_in_file_manager(const fs::path& path) {
#if defined(__APPLE__)
  const char* opener = "open";
#else
  const char* opener = "xdg-open";
#endif
  return launch_detached({opener, containing_folder(path).string()});
}

#endif

}  // namespace file_manager

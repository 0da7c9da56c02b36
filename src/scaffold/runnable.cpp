/*
 * Decides whether an executable file may take the place of the running one. The check reads the
 * first bytes and compares their header with the format and processor chosen at compile time. Only
 * a file that passes is started with `--version`, with its output collected through a pipe under a
 * deadline. The first line of that output must then name the expected version, and each failure
 * becomes the tail of one refusal message.
 */
#include "scaffold/runnable.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <system_error>

#include "base/files.hpp"
#include "base/msg.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace runnable {

namespace {

// A PE header that begins beyond these bytes is refused, because mismatch sees nothing further.
constexpr size_t kHead = 512;
constexpr auto kVersionTime = std::chrono::seconds(10);

// Little-endian, built from the highest byte down: cf fa ed fe gives 0xfeedfacf. The caller makes
// sure that four bytes exist at `at`.
std::uint32_t u32(std::string_view b, size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
std::uint16_t u16(std::string_view b, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

const char* cpu_name(Cpu cpu) { return cpu == Cpu::X86_64 ? "x86_64" : "arm64"; }

// `--version` of the file, its standard output within the time limit.
Result<std::string> version_output(const fs::path& exe) {
  int out[2];
  if (::pipe(out) != 0) return Error::message("running it: " + files::last_error().message());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The pipe end becomes standard output first; the actions run in order, so the original
  // descriptors can be closed only after this.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  const std::string path = exe.string();
  char arg0[] = "pomki";
  char arg1[] = "--version";
  char* argv[] = {arg0, arg1, nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  // The close after this matters for the loop below: while the parent held its own write end, read
  // would never return 0.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (spawned != 0) {
    ::close(out[0]);
    return Error::message("running it: " + std::error_code(spawned, std::generic_category()).message());
  }
  std::string text;
  const auto until = std::chrono::steady_clock::now() + kVersionTime;
  bool late = false;
  for (;;) {
    // Worked out anew on each turn, so a program that keeps printing cannot extend the limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      late = true;
      break;
    }
    pollfd p = {out[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    char buf[4096];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    // Past 64 KiB the output is still read but dropped, so the child does not block on a full
    // pipe.
    if (text.size() < 65536) text.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  // Before the wait, which would otherwise last as long as the child does.
  if (late) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Tested before the status, which for a killed child would report the signal instead of the time
  // limit.
  if (late) return Error::message(fmt::format("`--version` did not finish within {} s", kVersionTime.count()));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Error::message(WIFSIGNALED(status) ? fmt::format("`--version` was ended by signal {}", WTERMSIG(status))
                                              : fmt::format("`--version` exited with status {}", WEXITSTATUS(status)));
  return text;
}

}  // namespace

Format own_format() {
#if defined(_WIN32)
  return Format::Pe;
#elif defined(__APPLE__)
  return Format::MachO;
#else
  return Format::Elf;
#endif
}

Cpu own_cpu() {
#if defined(__aarch64__) || defined(_M_ARM64)
  return Cpu::Arm64;
#else
  return Cpu::X86_64;
#endif
}

std::optional<std::string> mismatch(std::string_view head, Format format, Cpu cpu) {
  switch (format) {
    case Format::Elf: {
      // The machine field takes bytes 18 and 19, hence at least 20.
      if (head.size() < 20 || !head.starts_with("\x7f" "ELF")) return "not an ELF executable";
      if (head[4] != 2 || head[5] != 1) return "not a 64-bit little-endian ELF file";
      const std::uint16_t machine = u16(head, 18);
      if (machine != (cpu == Cpu::X86_64 ? 62 : 183)) return fmt::format("not built for {}", cpu_name(cpu));
      return std::nullopt;
    }
    case Format::MachO: {
      // The magic is compared in little-endian order, so a universal file, which starts with
      // another magic, is refused too.
      if (head.size() < 8 || u32(head, 0) != 0xfeedfacfu) return "not a 64-bit Mach-O executable";
      if (u32(head, 4) != (cpu == Cpu::X86_64 ? 0x01000007u : 0x0100000cu))
        return fmt::format("not built for {}", cpu_name(cpu));
      return std::nullopt;
    }
    case Format::Pe: {
      if (head.size() < 64 || !head.starts_with("MZ")) return "not a Windows executable";
      const std::uint32_t pe = u32(head, 60);
      // The first test keeps the unsigned subtraction from wrapping. Six bytes are the signature
      // and the machine field: with pe = 128, the signature is at 128 and the machine at 132.
      if (pe > head.size() || head.size() - pe < 6 || head.substr(pe, 4) != std::string_view("PE\0\0", 4))
        return "not a Windows executable";
      if (u16(head, pe + 4) != (cpu == Cpu::X86_64 ? 0x8664 : 0xaa64))
        return fmt::format("not built for {}", cpu_name(cpu));
      return std::nullopt;
    }
  }
  return "an unknown format";
}

Status check(const fs::path& exe, std::string_view version) {
  auto refuse = [&](const std::string& why) {
    return Error::message(fmt::format("the pomki in the update archive {}; keeping the current executable", why));
  };
  std::error_code ec;
  const files::Fd f = files::Fd::open(exe, O_RDONLY, 0, ec);
  if (!f) return refuse("cannot be read: " + ec.message());
  std::string head(kHead, '\0');
  // Shrinks to what was read, so the size tests in mismatch see a short file as short.
  head.resize(files::pread_full(f.get(), head.data(), head.size(), 0, ec));
  if (ec) return refuse("cannot be read: " + ec.message());
  if (auto why = mismatch(head, own_format(), own_cpu())) return refuse("is " + *why);
  auto said = version_output(exe);
  if (!said) return refuse("does not run here: " + said.error().display());
  std::string_view line(*said);
  // Without a line end find gives npos and the whole text is compared.
  line = line.substr(0, line.find('\n'));
  if (line != "pomki " + std::string(version))
    return refuse(fmt::format("answers --version with {:?}, not \"pomki {}\"", msg::cut(line, 80), version));
  return {};
}

}  // namespace runnable

#include "scaffold/update.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <variant>

#include "base/files.hpp"
#include "base/msg.hpp"
#include "base/temp_dir.hpp"
#include "base/utf8.hpp"
#include "base/version.hpp"
#include "platform/exe_path.hpp"
#include "scaffold/runnable.hpp"

namespace fs = std::filesystem;

namespace update {

namespace {

// Path fragments of executables that something else installed and owns, in
// the order they are tested. The first three belong to this project's own
// toolchain: Debian's package installer puts packaged programs in /usr/bin,
// CMake IDEs build debug trees in cmake-build-debug, and scripts/build writes
// its release-type build to build/.
constexpr const char* kWorkPrefix = ".pomki-update-";

constexpr std::array<std::string_view, 7> kRefusedFragments = {
    "/usr/bin/",     "/cmake-build-debug/", "/build/",           "/nix/store/",
    "/opt/homebrew/", "/home/linuxbrew/",   "/usr/local/Cellar/",
};

// The latest-release resource's body, checked to be UTF-8.
Result<std::string> fetch_release(const std::string& url) {
  http::Options options;
  options.headers = {{"User-Agent", std::string("pomki/") + version::kText},
                     {"Accept", "application/vnd.github+json"}};
  return http::get_text(url, kReleaseBodyCap, options, [&](const http::Failure& failure) {
    if (failure.status == 403)
      return Error::message("GitHub API returned 403; likely rate limited (60 req/hour per IP). Try again later.");
    if (failure.status == 404) return Error::message("GitHub API returned 404; no published release found.");
    return Error::message(fmt::format("fetching {}: {}", url, failure.text));
  });
}

// The release's tag with every leading "v" removed.
Result<std::string> latest_version(const std::string& body) {
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& e) {
    return Error::message(fmt::format("parsing GitHub release JSON: {}", e.what()));
  }
  if (!json.is_object()) return Error::message("GitHub release JSON missing tag_name");
  auto tag = json.find("tag_name");
  if (tag == json.end() || !tag->is_string()) return Error::message("GitHub release JSON missing tag_name");
  std::string_view text = tag->get_ref<const std::string&>();
  while (text.starts_with('v')) text.remove_prefix(1);
  return std::string(text);
}

// The version becomes a folder of the download address and part of a file
// name here, so beyond MAJOR.MINOR.PATCH only what a semantic version may
// hold after it is let through.
bool fits_a_file_name(std::string_view version) {
  return std::all_of(version.begin(), version.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
           c == '+';
  });
}

// Held while one update runs on an installation: a second update at the same
// time would back up the first one's new file over the old backup, or swap
// files under it. The lock file goes with its holder.
class InstallLock {
 public:
  InstallLock() = default;
  InstallLock(InstallLock&&) = default;
  InstallLock& operator=(InstallLock&&) = default;
  ~InstallLock() {
    if (fd_) ::unlink(path_.c_str());
  }

  // The lock of `folder`; an empty one with `busy` set when another update
  // holds it, or with the OS error in ec when the file cannot be made.
  static InstallLock take(const fs::path& folder, bool& busy, std::error_code& ec) {
    busy = false;
    InstallLock lock;
    lock.path_ = folder / kLockName;
    lock.fd_ = files::Fd::open(lock.path_, O_RDWR | O_CREAT, 0600, ec);
    if (!lock.fd_) return {};
    if (::flock(lock.fd_.get(), LOCK_EX | LOCK_NB) != 0) {
      busy = true;
      lock.fd_ = files::Fd();
      return lock;
    }
    // A holder that finished meanwhile removed the file this one locked.
    struct stat held {}, named {};
    if (::fstat(lock.fd_.get(), &held) != 0 || ::stat(lock.path_.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev) {
      busy = true;
      lock.fd_ = files::Fd();
    }
    return lock;
  }
  explicit operator bool() const { return static_cast<bool>(fd_); }

 private:
  static constexpr const char* kLockName = ".pomki-update.lock";
  fs::path path_;
  files::Fd fd_;
};

// Working folders of updates that were killed: only the holder of the lock
// gets here, so none of them belongs to a running update.
void remove_leftovers(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (it->path().filename().string().starts_with(kWorkPrefix) && fs::is_directory(it->symlink_status(ignored)))
      fs::remove_all(it->path(), ignored);
  }
}

// Copies the executable to the backup path through a file in the working
// folder, so the backup is either the old one or complete.
Status back_up(const fs::path& exe, const fs::path& work, const std::string& backup) {
  std::error_code ec;
  const fs::path staged = work / "backup";
  if (fs::copy_file(exe, staged, fs::copy_options::overwrite_existing, ec); !ec) fs::rename(staged, backup, ec);
  if (ec) return Error::message(fmt::format("backing up current binary to {}: {}", backup, ec.message()));
  return {};
}

}  // namespace

bool is_valid_version(std::string_view version) {
  const std::string_view core = version.substr(0, version.find('-'));
  size_t parts = 0;
  size_t start = 0;
  for (;;) {
    const size_t dot = core.find('.', start);
    const std::string_view part = core.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 3;
}

std::string backup_path(std::string_view exe) { return std::string(exe) + ".bak"; }

std::optional<std::string> refusal(std::string_view path_text) {
  for (std::string_view fragment : kRefusedFragments)
    if (path_text.find(fragment) != std::string_view::npos)
      return fmt::format(
          "refusing to update {}: path contains '{}'. `pomki update` only replaces binaries downloaded from GitHub "
          "releases.",
          path_text, fragment);
  // "//server/share/..." is a network share; "//?/" and "//./" are local
  // device paths in the slash form of Windows paths.
  if (path_text.starts_with("//")) {
    const std::string_view next = path_text.substr(2, 2);
    if (next != "?/" && next != "./") return fmt::format("refusing to update {}: network paths are not supported.", path_text);
  }
  return std::nullopt;
}

templates::Target own_target() {
#if defined(_WIN32)
  return templates::Target::Windows;
#elif defined(__APPLE__)
  return templates::Target::Macos;
#else
  return templates::Target::Linux;
#endif
}

std::string release_endpoint() {
  if (const char* value = std::getenv(templates::kLatestReleaseVariable); value && utf8::valid(value)) return value;
  return std::string(templates::kLatestRelease);
}

Status run() {
  auto exe = exe_path::current();
  if (!exe) return Error::message("resolving current_exe: the system does not name the running executable");
  return run(Settings{release_endpoint(), templates::template_base(), *exe, templates::download_options()});
}

Status run(const Settings& settings) {
  std::error_code ec;
  const fs::path exe = fs::canonical(settings.exe, ec);
  if (ec) return Error::message(fmt::format("resolving current_exe: {}", ec.message()));
  std::string text = utf8::lossy(exe.string());
  std::replace(text.begin(), text.end(), '\\', '/');
  if (auto refused = refusal(text)) return Error::message(*refused);

  const std::string exe_text = exe.string();
  if (!exe.has_parent_path()) return Error::message(fmt::format("current_exe has no parent directory: {}", exe_text));
  // Staged before any request, so an installation that cannot be written
  // fails without asking the network first.
  auto cannot_stage = [&](const std::error_code& why) {
    return Error::message(fmt::format(
        "cannot stage update next to {}: {}. The binary's directory must be writable; try with elevated permissions.",
        exe_text, why.message()));
  };
  bool busy = false;
  const InstallLock lock = InstallLock::take(exe.parent_path(), busy, ec);
  if (busy) return Error::message(fmt::format("another update of {} is running; try again once it has finished.", exe_text));
  if (!lock) return cannot_stage(ec);
  remove_leftovers(exe.parent_path());
  // The download and the unpacked archive live beside the executable and go
  // with this folder when the update ends.
  const temp_dir::TempDir work = temp_dir::TempDir::create(exe.parent_path(), kWorkPrefix, ec);
  if (!work) return cannot_stage(ec);

  msg::info("checking {}", settings.endpoint);
  auto body = fetch_release(settings.endpoint);
  if (!body) return body.error();
  auto latest = latest_version(*body);
  if (!latest) return latest.error();
  if (!is_valid_version(*latest) || !fits_a_file_name(*latest))
    return Error::message(
        fmt::format("unexpected tag {:?} from GitHub; expected MAJOR.MINOR.PATCH", msg::cut(*latest, 80)));
  if (*latest == version::kText) {
    msg::info("already on latest: v{}", version::kText);
    return {};
  }
  // No ordering of versions: whatever the host calls latest is installed,
  // older releases included.
  msg::info("updating v{} -> v{}", version::kText, *latest);

  const templates::Target target = own_target();
  const std::string url = templates::template_url(settings.base, *latest, target);
  const fs::path archive = work.path() / templates::archive_name(*latest, target);
  msg::info("downloading {}", url);
  if (Status s = templates::download_with_verify(url, archive, settings.options); !s) return s.error();
  const fs::path unpacked = work.path() / "extract";
  if (Status s = templates::extract(archive, unpacked); !s) return s.error();
  auto runtime = templates::locate(unpacked, target);
  if (!runtime) return runtime.error();
  const auto* native = std::get_if<templates::NativeRuntime>(&*runtime);
  if (!native) return Error::message("expected native binary in update archive, found web runtime");
  const fs::path& fresh = native->executable;

  if (const fs::file_status st = fs::status(fresh, ec); ec || !fs::exists(st))
    return Error::message(fmt::format("stat {}: {}", fresh.string(), ec.message()));
  fs::permissions(fresh, static_cast<fs::perms>(0755), fs::perm_options::replace, ec);
  if (ec) return Error::message(fmt::format("chmod {}: {}", fresh.string(), ec.message()));
  // A sidecar only says the archive arrived as published: what replaces this
  // executable must also be one this system runs, and the release it claims.
  if (Status s = runnable::check(fresh, *latest); !s) return s;

  const std::string backup = backup_path(exe_text);
  if (Status s = back_up(exe, work.path(), backup); !s) return s;
  // The working folder is beside the executable, on the same file system, so
  // this is one rename: whoever opens the path sees the old file or the new.
  fs::rename(fresh, exe, ec);
  if (ec) return Error::message(fmt::format("replacing current executable: {}", ec.message()));
  msg::info("updated to v{}; previous binary saved to {}", *latest, backup);
  return {};
}

}  // namespace update

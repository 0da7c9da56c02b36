/*
 * Chooses the per-user data and cache roots by trying environment values in order and giving none
 * when no value is usable. data_root and cache_root fetch the raw values, and the function for the
 * system filters them through non_empty and appends its fixed subfolders. Folders are neither
 * created nor checked for existence here.
 */
#include "platform/user_dirs.hpp"

#include <cstdlib>
#include <string>

#if !defined(_WIN32)
#include <pwd.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace user_dirs {

namespace {

// Folds null and "" into null, so callers have one case to test. It is a template because Windows
// paths use wchar_t where the others use char.
template <class C>
const C* non_empty(const C* s) {
  return (s && *s) ? s : nullptr;
}

// Relative XDG values are invalid by the XDG rules and are ignored.
std::optional<fs::path> xdg_or_home(const char* xdg, const char* home, const fs::path& below_home) {
  // With home "/home/a" and ".local/share", the value "/x" gives "/x", while "x" or an empty value
  // gives "/home/a/.local/share".
  if (const char* x = non_empty(xdg); x && fs::path(x).is_absolute()) return fs::path(x);
  if (const char* h = non_empty(home)) return fs::path(h) / below_home;
  return std::nullopt;
}

#if !defined(_WIN32)
// HOME first, as the platforms' own lookups do; the password database when unset.
std::optional<std::string> home_dir() {
  if (const char* home = non_empty(std::getenv("HOME"))) return std::string(home);
  // The name is copied into a string because getpwuid answers with static storage that a later
  // call may overwrite.
  if (const passwd* pw = getpwuid(getuid()); pw && non_empty(pw->pw_dir)) return std::string(pw->pw_dir);
  return std::nullopt;
}
#endif

}  // namespace

std::optional<fs::path> linux_data_root(const char* xdg_data_home, const char* home) {
  return xdg_or_home(xdg_data_home, home, fs::path(".local") / "share");
}

std::optional<fs::path> linux_cache_root(const char* xdg_cache_home, const char* home) {
  return xdg_or_home(xdg_cache_home, home, ".cache");
}

std::optional<fs::path> macos_data_root(const char* home) {
  if (const char* h = non_empty(home)) return fs::path(h) / "Library" / "Application Support";
  return std::nullopt;
}

std::optional<fs::path> macos_cache_root(const char* home) {
  if (const char* h = non_empty(home)) return fs::path(h) / "Library" / "Caches";
  return std::nullopt;
}

std::optional<fs::path> windows_data_root(const fs::path::value_type* appdata) {
  if (const auto* a = non_empty(appdata)) return fs::path(a);
  return std::nullopt;
}

std::optional<fs::path> windows_cache_root(const fs::path::value_type* localappdata) {
  if (const auto* a = non_empty(localappdata)) return fs::path(a);
  return std::nullopt;
}

fs::path app_cache_dir(System system, const fs::path& cache_root) {
  // Without a default case a compiler can warn when a System value is added but not handled; Linux
  // breaks out to the shared return.
  switch (system) {
    case System::Macos: return cache_root / "com.pomkiengine.pomki";
    case System::Windows: return cache_root / "pomkiengine" / "pomki" / "cache";
    case System::Linux: break;
  }
  return cache_root / "pomki";
}

std::optional<fs::path> data_root() {
#if defined(_WIN32)
  return windows_data_root(_wgetenv(L"APPDATA"));
#else
  auto home = home_dir();
  // h points into home, which must therefore outlive the call below. An unknown home is passed on
  // as null, and an absolute XDG value still gives a folder then.
  const char* h = home ? home->c_str() : nullptr;
#if defined(__APPLE__)
  return macos_data_root(h);
#else
  return linux_data_root(std::getenv("XDG_DATA_HOME"), h);
#endif
#endif
}

std::optional<fs::path> cache_root() {
#if defined(_WIN32)
  return windows_cache_root(_wgetenv(L"LOCALAPPDATA"));
#else
  auto home = home_dir();
  const char* h = home ? home->c_str() : nullptr;
#if defined(__APPLE__)
  return macos_cache_root(h);
#else
  return linux_cache_root(std::getenv("XDG_CACHE_HOME"), h);
#endif
#endif
}

}  // namespace user_dirs

// Where a user's per-application data and cache folders live on each system.
// The rules of every system are plain functions of the environment values they
// read, so all of them build and are checked on any host; data_root and
// cache_root apply the rules of the system this build runs on.
#pragma once

#include <filesystem>
#include <optional>

namespace user_dirs {

enum class System { Linux, Macos, Windows };

#if defined(_WIN32)
inline constexpr System kThisSystem = System::Windows;
#elif defined(__APPLE__)
inline constexpr System kThisSystem = System::Macos;
#else
inline constexpr System kThisSystem = System::Linux;
#endif

// Each takes the raw environment values (null or empty: unset) and gives none
// when the system's rule yields no folder, e.g. no home is known.

// Linux data: an absolute XDG_DATA_HOME, else HOME/.local/share.
std::optional<std::filesystem::path> linux_data_root(const char* xdg_data_home, const char* home);
// Linux cache: an absolute XDG_CACHE_HOME, else HOME/.cache.
std::optional<std::filesystem::path> linux_cache_root(const char* xdg_cache_home, const char* home);
// macOS: HOME/Library/Application Support and HOME/Library/Caches.
std::optional<std::filesystem::path> macos_data_root(const char* home);
std::optional<std::filesystem::path> macos_cache_root(const char* home);
// Windows: %APPDATA% (roaming) for data, %LOCALAPPDATA% for caches.
std::optional<std::filesystem::path> windows_data_root(const std::filesystem::path::value_type* appdata);
std::optional<std::filesystem::path> windows_cache_root(const std::filesystem::path::value_type* localappdata);

// pomki's own folder inside a cache root, named as each system names an
// application (qualifier "com", organisation "pomkiengine", application "pomki").
std::filesystem::path app_cache_dir(System system, const std::filesystem::path& cache_root);

// The per-user roots of this system from the process environment.
std::optional<std::filesystem::path> data_root();
std::optional<std::filesystem::path> cache_root();

}  // namespace user_dirs

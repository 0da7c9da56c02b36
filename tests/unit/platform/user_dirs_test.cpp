/*
 * Checks how per-user data and cache folders are derived from environment values. The per-system
 * rules take those values as arguments, so the Linux, macOS and Windows results can be checked on
 * one host without touching the environment. An answer of nullopt means no usable variable was
 * given, and the app folder name is then appended to a root by a separate step. The last test goes
 * through the real process environment.
 */
#include "platform/user_dirs.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using P = std::optional<fs::path>;

TEST(LinuxDataRoot, XdgThenHome) {
  EXPECT_EQ(user_dirs::linux_data_root("/xdg/data", "/home/u"), P("/xdg/data"));
  // A null, empty or relative XDG value counts as unset, so "relative/dir" falls through to the
  // home rule and gives /home/u/.local/share.
  EXPECT_EQ(user_dirs::linux_data_root(nullptr, "/home/u"), P("/home/u/.local/share"));
  EXPECT_EQ(user_dirs::linux_data_root("", "/home/u"), P("/home/u/.local/share"));
  EXPECT_EQ(user_dirs::linux_data_root("relative/dir", "/home/u"), P("/home/u/.local/share"));
  EXPECT_EQ(user_dirs::linux_data_root(nullptr, nullptr), std::nullopt);
  EXPECT_EQ(user_dirs::linux_data_root("", ""), std::nullopt);
}

TEST(LinuxCacheRoot, XdgThenHome) {
  EXPECT_EQ(user_dirs::linux_cache_root("/xdg/cache", "/home/u"), P("/xdg/cache"));
  EXPECT_EQ(user_dirs::linux_cache_root(nullptr, "/home/u"), P("/home/u/.cache"));
  EXPECT_EQ(user_dirs::linux_cache_root("", "/home/u"), P("/home/u/.cache"));
  EXPECT_EQ(user_dirs::linux_cache_root("cache", "/home/u"), P("/home/u/.cache"));
  // An absolute XDG value is enough by itself; home may be null.
  EXPECT_EQ(user_dirs::linux_cache_root("/xdg/cache", nullptr), P("/xdg/cache"));
  EXPECT_EQ(user_dirs::linux_cache_root(nullptr, ""), std::nullopt);
}

TEST(MacosRoots, BelowLibrary) {
  EXPECT_EQ(user_dirs::macos_data_root("/Users/u"), P("/Users/u/Library/Application Support"));
  EXPECT_EQ(user_dirs::macos_cache_root("/Users/u"), P("/Users/u/Library/Caches"));
  EXPECT_EQ(user_dirs::macos_cache_root(""), std::nullopt);
  EXPECT_EQ(user_dirs::macos_data_root(nullptr), std::nullopt);
}

TEST(WindowsRoots, FromAppDataVariables) {
  // Spelled out element by element because value_type is char on POSIX but wchar_t on Windows,
  // where a plain string literal would not convert.
  const fs::path::value_type local[] = {'C', ':', '\\', 'L', 'o', 'c', 'a', 'l', 0};
  const fs::path::value_type empty[] = {0};
  EXPECT_EQ(user_dirs::windows_cache_root(local), P(fs::path(local)));
  EXPECT_EQ(user_dirs::windows_data_root(local), P(fs::path(local)));
  EXPECT_EQ(user_dirs::windows_cache_root(empty), std::nullopt);
  EXPECT_EQ(user_dirs::windows_data_root(nullptr), std::nullopt);
}

TEST(AppCacheDir, NamedPerSystem) {
  const fs::path root("/root");
  EXPECT_EQ(user_dirs::app_cache_dir(user_dirs::System::Linux, root), fs::path("/root/pomki"));
  EXPECT_EQ(user_dirs::app_cache_dir(user_dirs::System::Macos, root), fs::path("/root/com.pomkiengine.pomki"));
  EXPECT_EQ(user_dirs::app_cache_dir(user_dirs::System::Windows, root), root / "pomkiengine" / "pomki" / "cache");
}

// The process lookup reads the variables the Linux rule names.
TEST(CacheRoot, ReadsXdgCacheHome) {
  testing_support::TempDir dir;
  // Relative values are ignored by the Linux rule, so this relies on the temporary path being
  // absolute.
  testing_support::ScopedEnv env("XDG_CACHE_HOME", dir.path().string());
  EXPECT_EQ(user_dirs::cache_root(), P(dir.path()));
}

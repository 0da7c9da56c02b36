#include "export/zip.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::run_process;
using testing_support::TempDir;

namespace {

void set_mtime(const fs::path& p, std::time_t t) {
  struct utimbuf times {t, t};
  ASSERT_EQ(::utime(p.c_str(), &times), 0);
}

struct stat stat_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st;
}

// The names `unzip -Z1` lists, sorted.
std::vector<std::string> listed(const fs::path& zip) {
  auto r = run_process({"/usr/bin/unzip", "-Z1", zip.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) names.push_back(line);
  std::sort(names.begin(), names.end());
  return names;
}

void unzip_into(const fs::path& zip, const fs::path& dest) {
  auto r = run_process({"/usr/bin/unzip", "-q", zip.string(), "-d", dest.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace

TEST(ZipDir, UnzipRestoresNamesModesTimesAndContents) {
  TempDir stage;
  const fs::path exe = stage.write("game", std::string(70000, 'x') + "tail");
  fs::permissions(exe, static_cast<fs::perms>(0755));
  const fs::path page = stage.write("web/index.html", "<html></html>");
  fs::permissions(page, static_cast<fs::perms>(0640));
  const fs::path deep = stage.write("My Game.app/Contents/Info.plist", "<plist/>");
  stage.write("My Game.app/Contents/MacOS/.keep", "");
  fs::create_directories(stage.path() / "empty" / "folder");
  set_mtime(exe, 1609459200);     // 2021-01-01T00:00:00Z
  set_mtime(page, 1700000002);    // an even second, as DOS times hold
  set_mtime(deep, 1234567890);

  TempDir out;
  const fs::path zip = out.path() / "game.zip";
  ASSERT_TRUE(zip::zip_dir(stage.path(), zip));
  EXPECT_EQ(listed(zip), (std::vector<std::string>{"My Game.app/Contents/Info.plist", "My Game.app/Contents/MacOS/.keep",
                                                   "game", "web/index.html"}))
      << "files only, no folder entries";
  auto info = run_process({"/usr/bin/zipinfo", "-v", zip.string()});
  EXPECT_NE(info.out.find("compression method:                             deflated"), std::string::npos) << info.out;

  TempDir unpacked;
  unzip_into(zip, unpacked.path());
  const struct {
    const char* name;
    fs::path source;
    mode_t mode;
    std::time_t mtime;
  } expect[] = {
      {"game", exe, 0755, 1609459200},
      {"web/index.html", page, 0640, 1700000002},
      {"My Game.app/Contents/Info.plist", deep, 0644, 1234567890},
  };
  for (const auto& e : expect) {
    const fs::path got = unpacked.path() / e.name;
    EXPECT_TRUE(read_file(got) == read_file(e.source)) << e.name;
    const struct stat st = stat_of(got);
    EXPECT_EQ(st.st_mode & 0777, e.mode) << e.name;
    EXPECT_EQ(st.st_mtime, e.mtime) << e.name;
  }
}

TEST(ZipDir, TimesAZipCannotHoldBecomeTheTimeOfWriting) {
  EXPECT_EQ(zip::entry_time(315532800, 42), 315532800);    // 1980-01-01, the first
  EXPECT_EQ(zip::entry_time(315532799, 42), 42);
  EXPECT_EQ(zip::entry_time(4354819199, 42), 4354819199);  // the last second of 2107
  EXPECT_EQ(zip::entry_time(4354819200, 42), 42);
  EXPECT_EQ(zip::entry_time(std::nullopt, 42), 42);

  TempDir stage;
  const fs::path old = stage.write("old.txt", "from 1970");
  set_mtime(old, 86400);
  TempDir out;
  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(zip::zip_dir(stage.path(), out.path() / "o.zip"));
  TempDir unpacked;
  unzip_into(out.path() / "o.zip", unpacked.path());
  const std::time_t got = stat_of(unpacked.path() / "old.txt").st_mtime;
  EXPECT_GE(got + 2, before);
  EXPECT_LE(got, std::time(nullptr) + 2);
}

TEST(ZipDir, EntryNamesAreRelativeWithSlashes) {
  EXPECT_EQ(zip::entry_name("/s", "/s/a/b.txt"), "a/b.txt");
  EXPECT_EQ(zip::entry_name("/s", "/s/a\\b.txt"), "a/b.txt");
  EXPECT_EQ(zip::entry_name("/s", "/s/bad\xff.txt"), "bad\xEF\xBF\xBD.txt");
  EXPECT_FALSE(zip::entry_name("/s", "/t/x"));
  EXPECT_FALSE(zip::entry_name("/s", "/s"));
}

TEST(ZipDir, UnwritableZipPathIsReported) {
  TempDir stage;
  stage.write("a", "a");
  TempDir out;
  const fs::path blocker = out.write("file", "");
  const fs::path zip = blocker / "x.zip";
  Status s = zip::zip_dir(stage.path(), zip);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().display(), "creating " + zip.string() + ": Not a directory");
}

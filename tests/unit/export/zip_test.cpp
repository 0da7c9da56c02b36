/*
 * Packs staged temporary folders with zip::zip_dir and checks the archive from two sides: the raw
 * DOS stamps in its bytes, and what the system's unzip and zipinfo make of it. Tests write their
 * files first and set mtimes afterwards, since a write would renew them. The boundary cases of
 * zip::entry_time and zip::entry_name are called directly, without an archive.
 */
#include "export/zip.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::run_process;
using testing_support::TempDir;

namespace {

void set_mtime(const fs::path& p, std::time_t t) {
  struct utimbuf times {t, t};
  // A failed ASSERT returns from this helper only; the calling test records the failure and
  // carries on.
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

// The casts keep bytes of 0x80 and above from sign-extending: CF 52 gives 0x52CF. The caller must
// ensure that at + 1 is in range.
unsigned le16(const std::string& bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// The DOS date and time of every local header and central directory record,
// as "YYYY-MM-DD hh:mm:ss" (the time's seconds are halved in the file).
std::vector<std::string> dos_times(const std::string& zip) {
  std::vector<std::string> times;
  // 46 bytes is the fixed part of a central directory record, so every field read below stays
  // inside the string.
  for (size_t at = 0; at + 46 <= zip.size(); ++at) {
    size_t time_at = 0;
    // The central record has one more two-byte version field before the time, hence 12 instead of
    // 10.
    if (zip.compare(at, 4, "PK\x03\x04") == 0) time_at = at + 10;
    else if (zip.compare(at, 4, "PK\x01\x02") == 0) time_at = at + 12;
    else continue;
    const unsigned t = le16(zip, time_at), d = le16(zip, time_at + 2);
    char text[32];
    // Date 0x52CF splits into 41, 6 and 15, giving 2021-06-15; time 0x645C into 12, 34 and 28,
    // giving 12:34:56.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (d >> 9), (d >> 5) & 15, d & 31, t >> 11,
                  (t >> 5) & 63, (t & 31) * 2);
    times.push_back(text);
  }
  return times;
}

}  // namespace

TEST(ZipDir, DosTimesAreUtcWhateverTheZone) {
  TempDir stage;
  set_mtime(stage.write("game", "x"), 1623760496);  // 2021-06-15T12:34:56Z
  // POSIX zone signs are inverted: JST-9 is nine hours ahead of UTC. Local stamps would read
  // 21:34:56 there and 08:34:56 in the second zone, on summer time in June.
  for (const char* zone : {"JST-9", "EST5EDT,M3.2.0,M11.1.0"}) {
    testing_support::ScopedEnv tz("TZ", zone);
    ::tzset();
    // The archive goes outside the staged folder, so it cannot become one of its own entries.
    TempDir out;
    ASSERT_TRUE(zip::zip_dir(stage.path(), out.path() / "t.zip"));
    // One file gives two stamps, from its local header and its central record.
    EXPECT_EQ(dos_times(read_file(out.path() / "t.zip")),
              (std::vector<std::string>{"2021-06-15 12:34:56", "2021-06-15 12:34:56"}))
        << zone;
    EXPECT_STREQ(std::getenv("TZ"), zone) << "the process keeps its zone";
  }
  ::tzset();
}

TEST(ZipDir, UnzipRestoresNamesModesTimesAndContents) {
  TempDir stage;
  // 70,004 bytes, past 64 KiB, with a distinct ending so that lost or repeated data shows up in
  // the comparison.
  const fs::path exe = stage.write("game", std::string(70000, 'x') + "tail");
  fs::permissions(exe, static_cast<fs::perms>(0755));
  const fs::path page = stage.write("web/index.html", "<html></html>");
  fs::permissions(page, static_cast<fs::perms>(0640));
  const fs::path deep = stage.write("My Game.app/Contents/Info.plist", "<plist/>");
  stage.write("My Game.app/Contents/MacOS/.keep", "");
  // An empty folder has no file to carry its path, so it must be absent from the listing below.
  fs::create_directories(stage.path() / "empty" / "folder");
  set_mtime(exe, 1609459200);     // 2021-01-01T00:00:00Z
  set_mtime(page, 1700000002);    // an even second, as DOS times hold
  set_mtime(deep, 1234567890);

  TempDir out;
  const fs::path zip = out.path() / "game.zip";
  ASSERT_TRUE(zip::zip_dir(stage.path(), zip));
  // Sorting is by byte value, so the capital M comes before the lowercase names.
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
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the 70,004 bytes.
    EXPECT_TRUE(read_file(got) == read_file(e.source)) << e.name;
    const struct stat st = stat_of(got);
    EXPECT_EQ(st.st_mode & 0777, e.mode) << e.name;
    EXPECT_EQ(st.st_mtime, e.mtime) << e.name;
  }
}

TEST(ZipDir, TimesAZipCannotHoldBecomeTheTimeOfWriting) {
  // The DOS year is seven bits counted from 1980, so it ends at 2107. Both end seconds are kept;
  // one second beyond either, or no time at all, yields the fallback 42.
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
  // DOS times hold even seconds only, so a stamp may come back a second early; two seconds of
  // slack absorb that.
  EXPECT_GE(got + 2, before);
  EXPECT_LE(got, std::time(nullptr) + 2);
}

TEST(ZipDir, EntryNamesAreRelativeWithSlashes) {
  EXPECT_EQ(zip::entry_name("/s", "/s/a/b.txt"), "a/b.txt");
  EXPECT_EQ(zip::entry_name("/s", "/s/a\\b.txt"), "a/b.txt");
  // The byte FF is never valid UTF-8; it becomes U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(zip::entry_name("/s", "/s/bad\xff.txt"), "bad\xEF\xBF\xBD.txt");
  EXPECT_FALSE(zip::entry_name("/s", "/t/x"));
  EXPECT_FALSE(zip::entry_name("/s", "/s"));
}

TEST(ZipDir, UnwritableZipPathIsReported) {
  TempDir stage;
  stage.write("a", "a");
  TempDir out;
  // A regular file used as a parent folder fails with ENOTDIR even for root, which a permission
  // bit would not guarantee.
  const fs::path blocker = out.write("file", "");
  const fs::path zip = blocker / "x.zip";
  Status s = zip::zip_dir(stage.path(), zip);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().display(), "creating " + zip.string() + ": Not a directory");
}

#include "export/unpack.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/archive_maker.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::ArchiveEntry;
using testing_support::ArchiveFormat;
using testing_support::dir_entry;
using testing_support::file_entry;
using testing_support::hardlink_entry;
using testing_support::read_file;
using testing_support::symlink_entry;
using testing_support::TempDir;
using testing_support::write_archive;

namespace {

// Every path below `dir`, relative, sorted, links not followed.
std::vector<std::string> tree(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(EntryRelPath, DropsDotsRefusesEscapes) {
  struct Case {
    const char* name;
    bool zip;
    std::optional<std::string> want;
  } cases[] = {
      {"pomki", false, "pomki"},
      {"./bin/pomki", false, "bin/pomki"},
      {"a//b/./c", false, "a/b/c"},
      {"./", false, ""},
      {"/etc/passwd", false, std::nullopt},
      {"../evil", false, std::nullopt},
      {"a/../../evil", false, std::nullopt},
      {"a/..", false, std::nullopt},
      {"..\\..\\evil", true, std::nullopt},
      {"sub\\file", true, "sub/file"},
      {"\\abs", true, std::nullopt},
      {"C:evil", true, std::nullopt},
      {"dir\\name", false, "dir\\name"},  // a plain character in a tar name
      {"a..b/c..", false, "a..b/c.."},
  };
  for (const auto& c : cases) EXPECT_EQ(unpack::entry_rel_path(c.name, c.zip), c.want) << c.name;
}

TEST(Extract, UnpacksTarGzAndZipWithModesAndLinks) {
  for (auto [format, name] : {std::pair{ArchiveFormat::TarGz, "t.tar.gz"}, std::pair{ArchiveFormat::TarGz, "t.tgz"},
                              std::pair{ArchiveFormat::Zip, "t.zip"}}) {
    TempDir tmp;
    const fs::path archive = tmp.path() / name;
    write_archive(archive,
                  {dir_entry("./pkg/"), file_entry("./pkg/bin/pomki", "ELF", 0755), file_entry("pkg/readme.txt", "hi"),
                   symlink_entry("pkg/current", "bin")},
                  format);
    const fs::path dest = tmp.path() / "out" / "deeper";
    ASSERT_TRUE(unpack::extract(archive, dest)) << name;
    EXPECT_EQ(read_file(dest / "pkg/bin/pomki"), "ELF");
    EXPECT_EQ(read_file(dest / "pkg/readme.txt"), "hi");
    EXPECT_TRUE(fs::is_symlink(dest / "pkg/current"));
    struct stat st {};
    ASSERT_EQ(stat((dest / "pkg/bin/pomki").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR) << name << ": the runtime must stay executable";
  }
}

TEST(Extract, OverwritesExistingFiles) {
  TempDir tmp;
  const fs::path archive = tmp.path() / "t.tar.gz";
  write_archive(archive, {file_entry("pomki", "new")}, ArchiveFormat::TarGz);
  tmp.write("out/pomki", "old and longer");
  ASSERT_TRUE(unpack::extract(archive, tmp.path() / "out"));
  EXPECT_EQ(read_file(tmp.path() / "out/pomki"), "new");
}

TEST(Extract, ZipBackslashesAreSeparators) {
  TempDir tmp;
  const fs::path archive = tmp.path() / "t.zip";
  write_archive(archive, {file_entry("web\\pomki.js", "js")}, ArchiveFormat::Zip);
  ASSERT_TRUE(unpack::extract(archive, tmp.path() / "out"));
  EXPECT_EQ(read_file(tmp.path() / "out/web/pomki.js"), "js");
}

// Each archive tries to write "outside/" next to the destination; the
// extraction must fail and leave "outside/" exactly as it was.
TEST(Extract, HostileArchivesWriteNothingOutside) {
  using K = ArchiveEntry::Kind;
  struct Case {
    const char* what;
    ArchiveFormat format;
    std::vector<ArchiveEntry> entries;  // "OUT" stands for the outside folder's absolute path
    bool replaced = false;  // the link may be replaced by the file instead of refused
  } cases[] = {
      {"absolute path", ArchiveFormat::TarGz, {file_entry("OUT/evil", "x")}},
      {"dot-dot", ArchiveFormat::TarGz, {file_entry("../outside/evil", "x")}},
      {"dot-dot inside", ArchiveFormat::TarGz, {file_entry("a/../../outside/evil", "x")}},
      {"symlink to a folder, then a file through it", ArchiveFormat::TarGz,
       {symlink_entry("link", "../outside"), file_entry("link/evil", "x")}},
      {"absolute symlink, then a file through it", ArchiveFormat::TarGz,
       {symlink_entry("link", "OUT"), file_entry("link/evil", "x")}},
      {"symlink to a file, then that file", ArchiveFormat::TarGz,
       {symlink_entry("victim", "OUT/victim"), file_entry("victim", "x")}, true},
      {"hard link out of the tree", ArchiveFormat::TarGz, {hardlink_entry("h", "../outside/victim")}},
      {"absolute hard link", ArchiveFormat::TarGz, {hardlink_entry("h", "OUT/victim")}},
      {"hard link through a symlink", ArchiveFormat::TarGz,
       {symlink_entry("d", "../outside"), hardlink_entry("h", "d/victim")}},
      {"zip backslash dot-dot", ArchiveFormat::Zip, {file_entry("..\\outside\\evil", "x")}},
      {"zip absolute", ArchiveFormat::Zip, {file_entry("OUT/evil", "x")}},
      {"device node", ArchiveFormat::TarGz, {{K::CharDevice, "null", "", 0666}}},
      {"fifo", ArchiveFormat::TarGz, {{K::Fifo, "pipe", "", 0666}}},
  };
  for (auto& c : cases) {
    TempDir tmp;
    const fs::path outside = tmp.path() / "outside";
    tmp.write("outside/victim", "untouched");
    for (auto& e : c.entries) {
      for (std::string* s : {&e.path, &e.content})
        if (s->starts_with("OUT")) *s = outside.string() + s->substr(3);
    }
    const fs::path archive = tmp.path() / (c.format == ArchiveFormat::Zip ? "h.zip" : "h.tar.gz");
    write_archive(archive, c.entries, c.format);
    Status s = unpack::extract(archive, tmp.path() / "dest");
    if (c.replaced && s) {
      EXPECT_FALSE(fs::is_symlink(tmp.path() / "dest/victim")) << c.what;
      EXPECT_EQ(read_file(tmp.path() / "dest/victim"), "x") << c.what;
    }
    EXPECT_TRUE(c.replaced || !s) << c.what;
    if (!s) EXPECT_TRUE(s.error().display().starts_with("extracting " + archive.string() + ": ")) << s.error().display();
    EXPECT_EQ(tree(outside), std::vector<std::string>{"victim"}) << c.what;
    EXPECT_EQ(read_file(outside / "victim"), "untouched") << c.what;
    EXPECT_FALSE(fs::exists(tmp.path() / "dest" / "null")) << c.what;
  }
}

TEST(Extract, HardLinkInsideTheTreeIsKept) {
  TempDir tmp;
  const fs::path archive = tmp.path() / "t.tar.gz";
  write_archive(archive, {file_entry("a/pomki", "bin", 0755), hardlink_entry("b/pomki", "a/pomki")},
                ArchiveFormat::TarGz);
  Status s = unpack::extract(archive, tmp.path() / "out");
  ASSERT_TRUE(s) << s.error().display();
  EXPECT_EQ(read_file(tmp.path() / "out/b/pomki"), "bin");
}

TEST(Extract, RefusesWhatItCannotRead) {
  TempDir tmp;
  tmp.write("t.TGZ", "x");
  tmp.write("t.tar", "x");
  tmp.write("bad.zip", "not a zip at all");
  tmp.write("bad.tar.gz", "not gzip either");
  const fs::path d = tmp.path();
  const fs::path out = d / "out";
  struct Case {
    fs::path archive;
    std::string want;
  } cases[] = {
      {d / "t.TGZ", "unsupported archive extension (want .tar.gz, .tgz, or .zip): " + (d / "t.TGZ").string()},
      {d / "t.tar", "unsupported archive extension (want .tar.gz, .tgz, or .zip): " + (d / "t.tar").string()},
      {d / "missing.zip", "opening " + (d / "missing.zip").string() + ": No such file or directory"},
      {d / "bad.zip", "reading zip " + (d / "bad.zip").string() + ": "},
      {d / "bad.tar.gz", "opening " + (d / "bad.tar.gz").string() + ": "},
      {d / "t\xff.zip", "invalid archive path: " + (d / "t\xef\xbf\xbd.zip").string()},
  };
  for (const auto& c : cases) {
    Status s = unpack::extract(c.archive, out);
    ASSERT_FALSE(s) << c.archive;
    EXPECT_TRUE(s.error().display().starts_with(c.want)) << s.error().display();
  }
}

TEST(Extract, TruncatedArchiveFails) {
  TempDir tmp;
  const fs::path archive = tmp.path() / "t.tar.gz";
  std::mt19937 random(7);  // incompressible, so the cut falls inside the file's data
  std::string big(300000, '\0');
  for (char& c : big) c = static_cast<char>(random());
  write_archive(archive, {file_entry("pomki", big)}, ArchiveFormat::TarGz);
  std::string bytes = read_file(archive);
  const fs::path cut = tmp.write("cut.tar.gz", bytes.substr(0, bytes.size() * 3 / 4));
  Status s = unpack::extract(cut, tmp.path() / "out");
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().display().starts_with("extracting " + cut.string() + ": ")) << s.error().display();
}

TEST(Extract, CannotCreateDestination) {
  TempDir tmp;
  const fs::path archive = tmp.path() / "t.tar.gz";
  write_archive(archive, {file_entry("pomki", "x")}, ArchiveFormat::TarGz);
  tmp.write("file", "x");
  Status s = unpack::extract(archive, tmp.path() / "file" / "out");
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().display().starts_with("create extraction dir " + (tmp.path() / "file/out").string() + ": "))
      << s.error().display();
}

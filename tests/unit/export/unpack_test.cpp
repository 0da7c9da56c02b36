/*
 * Unpacks good, damaged, hostile and oversized archives and judges both the error text and what is
 * on disk afterwards. Tests build an archive in a temporary folder, extract it to a folder beside
 * it and read the result back. The rules for entry names are tried on their own first and then
 * seen at work in whole archives. Where a header has to lie about its size, a helper writes the
 * tar by hand, since a normal writer would not produce it.
 */
#include "export/unpack.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/archive_maker.hpp"
#include "support/small_disk.hpp"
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
  // Directories are listed in no defined order, so without sorting a comparison with a fixed list
  // could fail by chance.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(EntryRelPath, DropsDotsRefusesEscapes) {
  struct Case {
    const char* name;
    // Zip names treat a backslash as a separator and may not start with a drive letter; for tar
    // names the backslash is an ordinary character.
    bool zip;
    // No value means that the name is refused. A ".." part is enough for that, even in "a/..",
    // which would not leave the destination. In "a..b/c.." the dots are only part of longer names,
    // so it passes.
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
    // Names with and without "./" must end up in the same folder. There is no entry for pkg/bin,
    // so extraction has to create that parent itself.
    write_archive(archive,
                  {dir_entry("./pkg/"), file_entry("./pkg/bin/pomki", "ELF", 0755), file_entry("pkg/readme.txt", "hi"),
                   symlink_entry("pkg/current", "bin")},
                  format);
    // Neither "out" nor "deeper" exists yet; extract has to make both levels.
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
  // The old content is longer on purpose. Writing over it without cutting the file first would
  // leave "new and longer".
  tmp.write("out/pomki", "old and longer");
  ASSERT_TRUE(unpack::extract(archive, tmp.path() / "out"));
  EXPECT_EQ(read_file(tmp.path() / "out/pomki"), "new");
}

TEST(Extract, ZipBackslashesAreSeparators) {
  TempDir tmp;
  const fs::path archive = tmp.path() / "t.zip";
  // Taken literally, this name would give a single file called "web\pomki.js" at the top of the
  // destination.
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
    // An existing file lets the checks below see an overwrite as well as a new file next to it.
    tmp.write("outside/victim", "untouched");
    for (auto& e : c.entries) {
      // The temporary path is known only at run time, so the table can't hold it. "OUT/evil"
      // becomes the outside folder's path plus "/evil"; content is treated too, as absolute link
      // targets need the same change.
      for (std::string* s : {&e.path, &e.content})
        if (s->starts_with("OUT")) *s = outside.string() + s->substr(3);
    }
    const fs::path archive = tmp.path() / (c.format == ArchiveFormat::Zip ? "h.zip" : "h.tar.gz");
    write_archive(archive, c.entries, c.format);
    // "dest" and "outside" are siblings, which is why "../outside" in an entry would reach the
    // folder if it were followed.
    Status s = unpack::extract(archive, tmp.path() / "dest");
    // Refusing and replacing are both allowed for this row. If extraction succeeds, the link must
    // be gone and a regular file must hold the new content.
    if (c.replaced && s) {
      EXPECT_FALSE(fs::is_symlink(tmp.path() / "dest/victim")) << c.what;
      EXPECT_EQ(read_file(tmp.path() / "dest/victim"), "x") << c.what;
    }
    // The other rows must fail outright; leaving out the bad entry and reporting success is not
    // enough.
    EXPECT_TRUE(c.replaced || !s) << c.what;
    if (!s) EXPECT_TRUE(s.error().display().starts_with("extracting " + archive.string() + ": ")) << s.error().display();
    EXPECT_EQ(tree(outside), std::vector<std::string>{"victim"}) << c.what;
    // The listing alone would miss a write through a link to the existing file, so its content is
    // compared too.
    EXPECT_EQ(read_file(outside / "victim"), "untouched") << c.what;
    EXPECT_FALSE(fs::exists(tmp.path() / "dest" / "null")) << c.what;
  }
}

TEST(Extract, HardLinkInsideTheTreeIsKept) {
  TempDir tmp;
  const fs::path archive = tmp.path() / "t.tar.gz";
  // The target of a hard link counts from the top of the archive, not from the folder of the link:
  // "a/pomki" here does not mean "b/a/pomki".
  write_archive(archive, {file_entry("a/pomki", "bin", 0755), hardlink_entry("b/pomki", "a/pomki")},
                ArchiveFormat::TarGz);
  Status s = unpack::extract(archive, tmp.path() / "out");
  ASSERT_TRUE(s) << s.error().display();
  EXPECT_EQ(read_file(tmp.path() / "out/b/pomki"), "bin");
}

TEST(Extract, RefusesWhatItCannotRead) {
  TempDir tmp;
  // The extension is matched by case, so .TGZ is not taken for .tgz.
  tmp.write("t.TGZ", "x");
  tmp.write("t.tar", "x");
  tmp.write("bad.zip", "not a zip at all");
  tmp.write("bad.tar.gz", "not gzip either");
  const fs::path d = tmp.path();
  const fs::path out = d / "out";
  struct Case {
    fs::path archive;
    // Only the start of the message, because a library's own words may follow. In the last row the
    // byte 0xff is not valid UTF-8, and the message shows U+FFFD (EF BF BD) in its place.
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
  // The beginning of the archive is intact, so opening it works and the error comes up while the
  // data is being unpacked.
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
  // "file" is a regular file, so no folder can be made below it. The archive itself is good, which
  // leaves the destination as the only cause of failure.
  Status s = unpack::extract(archive, tmp.path() / "file" / "out");
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().display().starts_with("create extraction dir " + (tmp.path() / "file/out").string() + ": "))
      << s.error().display();
}

namespace {

// A gzip-compressed tar whose one entry, "pomki", declares `declared` bytes
// but carries only `carried` zero bytes: a small archive that claims a huge file.
void write_claiming_tar(const fs::path& out, std::uint64_t declared, size_t carried) {
  std::string header(512, '\0');
  // Replaces exactly as many bytes as it writes, so the header keeps its 512 bytes and later
  // fields stay at their offsets.
  auto put = [&](size_t at, const std::string& text) { header.replace(at, text.size(), text); };
  put(0, "pomki");
  put(100, "0000755");
  put(108, "0000000");
  put(116, "0000000");
  // The size is stored as eleven octal digits. 3 GiB is 3 << 30, written as 30000000000, which
  // just fills them.
  put(124, fmt::format("{:011o}", declared));
  put(136, "00000000000");
  // A tar checksum is summed with its own field read as eight spaces. They have to be in place
  // before the loop below, or readers would reject the header.
  put(148, "        ");
  header[156] = '0';
  put(257, "ustar");
  put(263, "00");
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  put(148, fmt::format("{:06o}", sum));
  // Ends the six digits with a NUL at offset 154; the space at 155 is left over from the filling
  // above.
  header[154] = '\0';
  std::string tar = header + std::string(carried, '\0');
  std::unique_ptr<struct archive, decltype(&archive_write_free)> a(archive_write_new(), &archive_write_free);
  archive_write_add_filter_gzip(a.get());
  // The raw format passes the hand-made tar through as it is, with gzip as the only layer around
  // it. It still wants one regular-file entry before it accepts data.
  archive_write_set_format_raw(a.get());
  // A failed ASSERT returns from this helper only, not from the calling test, and needs a function
  // that returns void.
  ASSERT_EQ(archive_write_open_filename(a.get(), out.c_str()), ARCHIVE_OK);
  std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(), &archive_entry_free);
  archive_entry_set_filetype(e.get(), AE_IFREG);
  archive_entry_set_pathname(e.get(), "t.tar");
  ASSERT_EQ(archive_write_header(a.get(), e.get()), ARCHIVE_OK);
  archive_write_data(a.get(), tar.data(), tar.size());
  // Closing writes out what is still buffered. Doing it here lets an error show, as the deleter
  // would drop it.
  ASSERT_EQ(archive_write_close(a.get()), ARCHIVE_OK);
}

}  // namespace

// A full disk cuts the runtime short; that must fail the unpack, not pass for
// a complete template, and the half-written folder must go.
TEST(Extract, FullDiskFailsAndLeavesNothing) {
  for (auto [format, name] : {std::pair{ArchiveFormat::TarGz, "t.tar.gz"}, std::pair{ArchiveFormat::Zip, "t.zip"}}) {
    TempDir tmp;
    const fs::path archive = tmp.path() / name;
    // Zeros compress well, so the archive stays small on the normal disk while its 3 MiB of
    // content cannot fit into the 1 MiB one.
    write_archive(archive, {file_entry("bin/pomki", std::string(3 << 20, '\0'), 0755)}, format);
    testing_support::SmallDisk disk(1 << 20);
    const fs::path out = disk.path() / "out";
    Status s = unpack::extract(archive, out);
    ASSERT_FALSE(s) << name;
    const std::string text = s.error().display();
    EXPECT_TRUE(text.starts_with("extracting " + archive.string() + ": ")) << text;
    // The wording depends on how the small disk was set up: a mounted one runs full, otherwise the
    // write fails because the file is too large.
    EXPECT_TRUE(text.ends_with(disk.mounted() ? "No space left on device" : "File too large")) << text;
    EXPECT_FALSE(fs::exists(out)) << name;
  }
}

TEST(Extract, StopsAtItsLimitsAndLeavesNothing) {
  TempDir tmp;
  const fs::path many = tmp.path() / "many.zip";
  write_archive(many, {file_entry("a", "1"), file_entry("b", "2"), file_entry("c", "3"), file_entry("d", "4")},
                ArchiveFormat::Zip);
  const fs::path large = tmp.path() / "large.tar.gz";
  // Each file of 600 bytes is below the limit of 1000; only their sum of 1200 is above it, so the
  // bytes must be counted across entries.
  write_archive(large, {file_entry("a", std::string(600, 'a')), file_entry("b", std::string(600, 'b'))},
                ArchiveFormat::TarGz);
  // 3 GiB claimed in an archive of a few kilobytes: refused with the default
  // limits before anything is written.
  const fs::path bomb = tmp.path() / "bomb.tar.gz";
  write_claiming_tar(bomb, std::uint64_t{3} << 30, 1 << 20);
  struct Case {
    fs::path archive;
    // The limit that a row is not about is set high enough to stay out of the way. The last row
    // uses the defaults, where 1073741824 bytes is 1 GiB against 3 GiB claimed.
    unpack::Limits limits;
    std::string why;
  } cases[] = {
      {many, {.max_bytes = 1 << 20, .max_entries = 3}, "archive holds more than 3 entries"},
      {large, {.max_bytes = 1000, .max_entries = 10}, "archive unpacks to more than 1000 bytes"},
      {bomb, {}, "archive unpacks to more than 1073741824 bytes"},
  };
  for (const auto& c : cases) {
    // The rounds share this folder, so each one has to remove it for the next to start clean.
    const fs::path out = tmp.path() / "out";
    Status s = unpack::extract(c.archive, out, c.limits);
    ASSERT_FALSE(s) << c.archive;
    EXPECT_EQ(s.error().display(), "extracting " + c.archive.string() + ": " + c.why);
    EXPECT_FALSE(fs::exists(out)) << c.archive;
  }
  // No row reaches the default number of entries, so it is pinned here directly.
  EXPECT_EQ(unpack::Limits{}.max_entries, 10000u);
}

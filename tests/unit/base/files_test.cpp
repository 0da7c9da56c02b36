/*
 * Runs the file helpers against real files in a temporary folder that each test makes for itself,
 * so no test depends on another. Success is reported in different ways: replacing a file gives a
 * Status that is true on success, writing a whole file gives an error code that is false on
 * success, and the descriptor calls fill an error code passed in. An EXPECT_FALSE can therefore
 * mean that a call worked.
 */
#include "base/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

// Asks the kernel about the number itself, since F_GETFD fails on a closed descriptor. The answer
// is about whichever file holds the number now, so nothing may be opened between a close and this
// check.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(ReplaceFile, WritesThroughTheSiblingTmpName) {
  TempDir dir;
  const fs::path target = dir.path() / "settings.json";
  ASSERT_TRUE(files::replace_file(target, "first"));
  EXPECT_EQ(read_file(target), "first");

  // A leftover of an interrupted write is replaced, not appended to.
  dir.write("settings.json.tmp", "stale leftover that is longer");
  // The leftover is longer than "second", so a write without truncation would leave its tail in
  // the target.
  ASSERT_TRUE(files::replace_file(target, "second"));
  EXPECT_EQ(read_file(target), "second");
  EXPECT_FALSE(fs::exists(dir.path() / "settings.json.tmp"));

  ASSERT_TRUE(files::replace_file(target, ""));
  EXPECT_EQ(read_file(target), "");
}

TEST(ReplaceFile, AMissingDirectoryIsAnErrorNamingTheTmpFile) {
  TempDir dir;
  const fs::path target = dir.path() / "absent" / "cache.bin";
  const Status st = files::replace_file(target, "x");
  ASSERT_FALSE(st);
  // The error names the .tmp path because that sibling is what gets written first.
  EXPECT_EQ(st.error().display(), "writing " + target.string() + ".tmp: No such file or directory");
  EXPECT_FALSE(fs::exists(dir.path() / "absent"));
}

TEST(WriteWhole, ReplaceTruncatesAndCreateNewNeverOverwrites) {
  TempDir dir;
  const fs::path target = dir.path() / "out.bin";
  EXPECT_FALSE(files::write_whole(target, "a longer first text", files::WriteMode::Replace));
  EXPECT_FALSE(files::write_whole(target, "short", files::WriteMode::Replace));
  EXPECT_EQ(read_file(target), "short");

  // The refused write must also leave the old bytes alone, which the next read confirms.
  EXPECT_EQ(files::write_whole(target, "clobbered", files::WriteMode::CreateNew), std::errc::file_exists);
  EXPECT_EQ(read_file(target), "short");
  // A dangling link counts as something there: nothing is created through it.
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "link");
  EXPECT_EQ(files::write_whole(dir.path() / "link", "x", files::WriteMode::CreateNew), std::errc::file_exists);
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));

  const fs::path fresh = dir.path() / "fresh.txt";
  EXPECT_FALSE(files::write_whole(fresh, "", files::WriteMode::CreateNew));
  EXPECT_TRUE(fs::is_regular_file(fresh));
  EXPECT_EQ(files::write_whole(dir.path() / "missing" / "f", "x", files::WriteMode::Replace),
            std::errc::no_such_file_or_directory);
}

TEST(FileDescriptors, WriteAllThenReadBackInPiecesAndAtOffsets) {
  TempDir dir;
  const fs::path path = dir.path() / "big.bin";
  std::string bytes(3 << 20, '\0');
  // The i * 7 part repeats every 256 bytes, so i / 4096 shifts each 4096-byte block by one more:
  // byte 0 is 0 and byte 4096 is 1. Swapped neighbouring blocks then compare unequal.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);

  std::error_code ec;
  files::Fd out = files::Fd::open(path, O_WRONLY | O_CREAT | O_EXCL, 0644, ec);
  ASSERT_TRUE(out) << ec.message();
  ASSERT_TRUE(files::write_all(out.get(), bytes, ec)) << ec.message();
  EXPECT_FALSE(out.close());
  EXPECT_FALSE(out);

  files::Fd in = files::Fd::open(path, O_RDONLY, 0, ec);
  ASSERT_TRUE(in);
  std::string back;
  // 3 MiB is no multiple of 100000, so the pieces end inside blocks. A count of 0 ends the loop on
  // end of file and on error alike, hence the check of ec after it.
  char buf[100000];
  while (size_t n = files::read_some(in.get(), buf, sizeof buf, ec)) back.append(buf, n);
  EXPECT_FALSE(ec);
  EXPECT_EQ(back, bytes);

  // Past the end only what the file holds arrives.
  std::string tail(64, '?');
  // The loop left the read position at the end, so these bytes can only come from the offset
  // given.
  EXPECT_EQ(files::pread_full(in.get(), tail.data(), tail.size(), static_cast<off_t>(bytes.size() - 10), ec), 10u);
  EXPECT_FALSE(ec);
  EXPECT_EQ(tail.substr(0, 10), bytes.substr(bytes.size() - 10));

  // A failed call names the OS error.
  EXPECT_EQ(files::read_some(out.get(), buf, sizeof buf, ec), 0u);
  EXPECT_EQ(ec, std::errc::bad_file_descriptor);
  EXPECT_FALSE(files::Fd::open(dir.path() / "missing", O_RDONLY, 0, ec));
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(FileDescriptors, OneOwnerClosesOnce) {
  TempDir dir;
  std::error_code ec;
  files::Fd first = files::Fd::open(dir.write("f", "x"), O_RDONLY, 0, ec);
  // Kept as a plain number, because the move below empties first.
  const int raw = first.get();
  ASSERT_TRUE(is_open(raw));
  EXPECT_NE(::fcntl(raw, F_GETFD) & FD_CLOEXEC, 0);  // not inherited by child processes
  {
    files::Fd second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), raw);
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));
}

}  // namespace

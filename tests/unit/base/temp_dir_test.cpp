/*
 * Checks that a temporary folder lives exactly as long as the object owning it, through scopes
 * that end before the disk is looked at again. The folder under test is made inside a second,
 * separate helper's folder, except where the system's own temporary folder is the parent.
 */
#include "base/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

TEST(TempDirTest, MakesAFreshFolderAndRemovesItWithItsContents) {
  testing_support::TempDir parent;
  // Declared outside the scope so that the path can still be checked once its owner is gone.
  fs::path made;
  {
    std::error_code ec;
    const temp_dir::TempDir dir = temp_dir::TempDir::create(parent.path(), ".work-", ec);
    ASSERT_TRUE(dir) << ec.message();
    made = dir.path();
    EXPECT_EQ(made.parent_path(), parent.path());
    EXPECT_TRUE(made.filename().string().starts_with(".work-"));
    // Six characters follow the prefix, 12 in total here; they keep two folders with the same
    // prefix apart.
    EXPECT_EQ(made.filename().string().size(), std::string(".work-").size() + 6);
    EXPECT_TRUE(fs::is_directory(made));

    std::error_code ec2;
    const temp_dir::TempDir other = temp_dir::TempDir::create(parent.path(), ".work-", ec2);
    ASSERT_TRUE(other);
    EXPECT_NE(other.path(), made);

    // With a file in a nested folder, removing only an empty directory would fail.
    fs::create_directories(made / "nested");
    std::ofstream(made / "nested" / "file") << "bytes";
  }
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(fs::is_directory(parent.path()));
}

TEST(TempDirTest, AMovedFolderIsRemovedOnceByItsNewOwner) {
  std::error_code ec;
  temp_dir::TempDir first = temp_dir::TempDir::create_in_system_temp("pomki-unit-", ec);
  ASSERT_TRUE(first) << ec.message();
  const fs::path made = first.path();
  EXPECT_EQ(made.parent_path(), fs::temp_directory_path());
  {
    temp_dir::TempDir second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_TRUE(fs::is_directory(made));
  }
  EXPECT_FALSE(fs::exists(made));
}

TEST(TempDirTest, AFailureLeavesItEmptyWithTheOsError) {
  testing_support::TempDir parent;
  std::error_code ec;
  const temp_dir::TempDir dir = temp_dir::TempDir::create(parent.path() / "missing", "x-", ec);
  EXPECT_FALSE(dir);
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

}  // namespace

/*
 * Checks how a capture file gets its name: a prefix from the game's id, the UTC time, and a
 * counter when the name is taken. The time is passed in, so the expected names are fixed. Picking
 * a path also makes the captures folder, but not the file, so a name counts as taken only once
 * something exists under it.
 */
#include "capture/capture_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"

using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// 2026-01-01 12:00:00 UTC
constexpr std::time_t kNoon = 1767268800;

// The part after the last dot counts. An empty part or a lower-case "unknown" falls back to
// "pomki", while "Unknown" is kept, so the comparison is case-sensitive.
TEST(CapturePath, PrefixIsTheIdsLastComponent) {
  struct Case {
    const char* id;
    const char* prefix;
  } cases[] = {{"com.example.snake", "snake"}, {"com.pomkiengine.unknown", "pomki"}, {"snake", "snake"},
               {"com.example.", "pomki"},     {"", "pomki"},                        {"unknown", "pomki"},
               {"a.b.Unknown", "Unknown"}};
  for (const Case& c : cases) EXPECT_EQ(capture::capture_prefix(c.id), c.prefix) << c.id;
}

TEST(CapturePath, NameCarriesTheUtcDateAndTime) {
  EXPECT_EQ(capture::capture_file_name("snake", "gif", kNoon), "snake-20260101-120000.gif");
  // Noon plus 86399 s is 11:59:59 on 2 January, and 31 days more make it 2 February. The last
  // argument becomes the "-2" at the end.
  EXPECT_EQ(capture::capture_file_name("snake", "png", kNoon + 86399 + 31 * 86400, 2), "snake-20260202-115959-2.png");
}

TEST(CapturePath, NamesThatCollideWithinOneSecondCountFromOne) {
  TempDir dir;
  const fs::path captures = dir.path() / "deep" / "captures";
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    auto p = capture::next_capture_path(captures, "snake", "png", kNoon);
    ASSERT_TRUE(p) << p.error().display();
    names.push_back(p->filename().string());
    // Writing the file takes the name; without it each round would get the same path again.
    dir.write(fs::relative(*p, dir.path()).string(), "x");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"snake-20260101-120000.png", "snake-20260101-120000-1.png",
                                             "snake-20260101-120000-2.png"}));
  // Another extension or another second is free again; a dangling link is not.
  auto gif = capture::next_capture_path(captures, "snake", "gif", kNoon);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->filename(), "snake-20260101-120000.gif");
  fs::create_symlink(dir.path() / "nowhere", captures / "snake-20260101-120001.png");
  auto next = capture::next_capture_path(captures, "snake", "png", kNoon + 1);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->filename(), "snake-20260101-120001-1.png");

  // A folder deleted while the game runs comes back with the next capture.
  fs::remove_all(dir.path() / "deep");
  auto again = capture::next_capture_path(captures, "snake", "png", kNoon);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->filename(), "snake-20260101-120000.png");
  EXPECT_TRUE(fs::is_directory(captures));
}

TEST(CapturePath, ADirectoryThatCannotBeMadeIsAnError) {
  TempDir dir;
  dir.write("captures", "a file where the folder should be");
  auto p = capture::next_capture_path(dir.path() / "captures", "snake", "png", kNoon);
  ASSERT_FALSE(p);
  // Searching backwards from position 0 is a starts-with test, which leaves the system's own error
  // text open.
  EXPECT_EQ(p.error().display().rfind("creating " + (dir.path() / "captures").string() + ": ", 0), 0u)
      << p.error().display();
}

TEST(CapturePath, CapturesDirIsInTheWorkingDirectory) {
  EXPECT_EQ(capture::captures_dir(), fs::current_path() / "captures");
}

}  // namespace

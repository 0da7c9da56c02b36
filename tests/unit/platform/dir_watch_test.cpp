/*
 * Exercises the folder watcher against a real temporary tree: a test opens a watcher, adds folders
 * through descriptors, changes files and compares what the next poll hands over. Events become
 * short strings, so expectations read as names. A poll uses up the pending events, so a change has
 * to be drained before the next one can be judged alone.
 */
#include "platform/dir_watch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// Entries as "name" or "name/" for directories, "." for the directory itself.
std::vector<std::string> drain(dir_watch::Watcher& w, bool* complete = nullptr) {
  std::vector<std::string> seen;
  const bool ok = w.poll([&](const dir_watch::Event& e) {
    seen.push_back(e.name.empty() ? "." : std::string(e.name) + (e.is_dir ? "/" : ""));
  });
  if (complete) *complete = ok;
  return seen;
}

bool add(dir_watch::Watcher& w, const fs::path& dir) {
  // O_DIRECTORY makes the open itself fail for anything but a folder, so false can come back
  // before the watcher was asked.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = w.add(fd);
  ::close(fd);  // the watch outlives the descriptor it was asked through
  return ok;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// A write may be told as more than one event (made, then written), all about the one entry.
bool only(const std::vector<std::string>& v, const std::string& s) {
  // all_of holds for an empty list, so without the first test a watcher that told nothing would
  // pass.
  return !v.empty() && std::all_of(v.begin(), v.end(), [&](const std::string& e) { return e == s; });
}

#if defined(__linux__)

TEST(DirWatch, ReportsTheEntriesOfWatchedDirectoriesOnly) {
  TempDir dir;
  const fs::path root = dir.path() / "root";
  fs::create_directories(root / "sub");
  auto w = dir_watch::open();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(add(*w, root));
  bool complete = false;
  EXPECT_TRUE(drain(*w, &complete).empty());
  EXPECT_TRUE(complete);

  // The cases run in order on one tree: the first makes a.lua, later ones restamp, replace and
  // finally remove it.
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string expected;  // one of the events seen
  } cases[] = {
      {"new file", [&] { dir.write("root/a.lua", "x"); }, "a.lua"},
      {"new folder", [&] { fs::create_directory(root / "new"); }, "new/"},
      {"new time", [&] { fs::last_write_time(root / "a.lua", fs::file_time_type::clock::now()); }, "a.lua"},
      {"rename over", [&] {
         // The temporary name causes events of its own, which is why the loop looks for the
         // expected entry among others.
         dir.write("root/a.lua.tmp", "y");
         fs::rename(root / "a.lua.tmp", root / "a.lua");
       }, "a.lua"},
      {"removed", [&] { fs::remove(root / "a.lua"); }, "a.lua"},
  };
  for (const auto& c : cases) {
    c.act();
    const auto seen = drain(*w);
    EXPECT_TRUE(contains(seen, c.expected)) << c.what << ": " << testing::PrintToString(seen);
    EXPECT_TRUE(drain(*w).empty()) << c.what << ": each change is told once";
  }

  dir.write("root/sub/deep.lua", "x");
  EXPECT_TRUE(drain(*w).empty()) << "a folder below is watched only once added";
  ASSERT_TRUE(add(*w, root / "sub"));
  dir.write("root/sub/deep.lua", "y");
  const auto deep = drain(*w);
  EXPECT_TRUE(only(deep, "deep.lua")) << testing::PrintToString(deep);

  // The folder itself going is told with no name.
  fs::remove_all(root / "sub");
  EXPECT_TRUE(contains(drain(*w), ".")) << "the end of a watched folder";
}

TEST(DirWatch, PruneDropsTheFoldersNotAddedAgain) {
  TempDir dir;
  const fs::path root = dir.path() / "root";
  fs::create_directories(root / "kept");
  fs::create_directories(root / "left");
  auto w = dir_watch::open();
  ASSERT_NE(w, nullptr);
  for (const char* d : {"kept", "left"}) ASSERT_TRUE(add(*w, root / d));
  // This ends the round in which both folders were added. Only "kept" is added again before the
  // second prune, so "left" is gone by then and x.lua goes untold.
  w->prune();
  ASSERT_TRUE(add(*w, root / "kept"));
  w->prune();
  dir.write("root/left/x.lua", "x");
  dir.write("root/kept/y.lua", "y");
  const auto seen = drain(*w);
  EXPECT_TRUE(only(seen, "y.lua")) << testing::PrintToString(seen);
}

TEST(DirWatch, RefusesWhatIsNoFolder) {
  TempDir dir;
  const fs::path file = dir.write("file.lua", "x");
  auto w = dir_watch::open();
  ASSERT_NE(w, nullptr);
  // Opened without O_DIRECTORY, so the descriptor is valid and the refusal has to come from the
  // watcher.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(w->add(fd));
  ::close(fd);
  EXPECT_FALSE(w->add(-1));
}

#endif

}  // namespace

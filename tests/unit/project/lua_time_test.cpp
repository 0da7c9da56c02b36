/*
 * Checks that the newest time of a project's Lua files, kept between asks, stays what a full walk
 * of the folder would give. Real files in a temporary folder get set times, so an answer is an
 * exact number of seconds after BASE. The Linux tests change the tree under the real watcher; the
 * others pass a scripted watcher or none. With the scripted one a file's time is changed and the
 * report chosen separately: a new answer proves a walk, the old one proves that the kept value was
 * used.
 */
#include "project/lua_time.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dir_watch.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// Read once, so at(1) means the same instant throughout a run. A day back keeps the steps apart
// from the present time that a fresh write leaves on a file.
const auto BASE = fs::file_time_type::clock::now() - std::chrono::hours(24);

fs::file_time_type at(int seconds) { return BASE + std::chrono::seconds(seconds); }

// main.lua, lib/a.lua, and what never counts: meta/pomki.lua, .hidden/x.lua, notes.txt.
fs::path make_project(const TempDir& dir) {
  // The files that do not count get the same time as the others, so at(0) is the starting answer
  // for every test.
  for (const char* f : {"game/main.lua", "game/lib/a.lua", "game/meta/pomki.lua", "game/.hidden/x.lua",
                        "game/notes.txt"})
    fs::last_write_time(dir.write(f, "x"), at(0));
  return dir.path() / "game";
}

#if defined(__linux__)

// Every kind of change an editor, a shell or version control makes, seen on
// the ask that follows it, exactly as a walk would see it.
TEST(LuaTime, FollowsEveryChangeAsTheWalkSeesIt) {
  TempDir dir;
  const fs::path root = make_project(dir);
  vfs::LuaTime lua_time(root, dir_watch::open());
  ASSERT_EQ(lua_time.newest(), at(0));

  const auto write = [&](const std::string& rel, int seconds) {
    fs::last_write_time(dir.write("game/" + rel, "edited"), at(seconds));
  };
  // The cases run in order on one tree, and expected is the newest time among the files still
  // counted, not the time just set. Deleting moved/x.lua (7) falls back to levels/deep/boss.lua
  // (5), and deleting levels falls back to lib/a.lua (3). A case added in the middle can shift
  // those after it.
  struct Case {
    const char* what;
    std::function<void()> act;
    int expected;  // seconds after BASE
  } cases[] = {
      {"a new time", [&] { fs::last_write_time(root / "main.lua", at(1)); }, 1},
      {"saved in place", [&] { write("lib/a.lua", 2); }, 2},
      {"saved through a renamed temporary file", [&] {
         // The temporary name does not end in .lua, and a rename keeps the file's time, so 3
         // arrives with the rename.
         write("lib/a.lua.tmp", 3);
         fs::rename(root / "lib/a.lua.tmp", root / "lib/a.lua");
       }, 3},
      {"a file in new folders", [&] { write("levels/deep/boss.lua", 4); }, 4},
      {"saved in the new folder", [&] { write("levels/deep/boss.lua", 5); }, 5},
      {"a folder moved in", [&] {
         // The file has its time before it enters the project, so the folder's move is the only
         // change there is to notice.
         fs::last_write_time(dir.write("outside/dir/x.lua", "x"), at(6));
         fs::rename(dir.path() / "outside/dir", root / "moved");
       }, 6},
      {"saved in the moved folder", [&] { write("moved/x.lua", 7); }, 7},
      {"the newest file deleted", [&] { fs::remove(root / "moved/x.lua"); }, 5},
      {"a folder deleted", [&] { fs::remove_all(root / "levels"); }, 3},
      {"a folder moved out", [&] {
         write("moved/y.lua", 8);
         fs::rename(root / "moved", dir.path() / "gone");
       }, 3},
      {"files that never count", [&] {
         write("meta/pomki.lua", 9);
         write(".hidden/x.lua", 9);
         write("notes.txt", 9);
         write("lib/.a.lua.swp", 9);
       }, 3},
      {"saved in the folder that moved out", [&] {
         // The folder now lies beside the root, so 10 must not show although it was once inside
         // the project.
         fs::last_write_time(dir.path() / "gone/y.lua", at(10));
       }, 3},
  };
  for (const auto& c : cases) {
    c.act();
    EXPECT_EQ(lua_time.newest(), at(c.expected)) << c.what;
    // The second check ties the kept answer to a fresh walk, so a wrong number in the table cannot
    // pass for a wrong watcher.
    EXPECT_EQ(lua_time.newest(), vfs::newest_lua_mtime(root)) << c.what;
  }
}

// The target of a linked file lies outside every watched folder: such a
// project is walked on every ask.
TEST(LuaTime, ALinkedFileIsFollowedWithoutWatches) {
  TempDir dir;
  const fs::path root = make_project(dir);
  const fs::path target = dir.write("outside/target.lua", "x");
  fs::last_write_time(target, at(0));
  fs::create_symlink(target, root / "linked.lua");
  vfs::LuaTime lua_time(root, dir_watch::open());
  ASSERT_EQ(lua_time.newest(), at(0));
  fs::last_write_time(target, at(1));
  EXPECT_EQ(lua_time.newest(), at(1));
}

#endif

// A watcher whose reports the test writes: the seam through which lost
// events and refused watches are made to happen.
struct Scripted final : dir_watch::Watcher {
  std::vector<std::pair<std::string, bool>> events;  // handed out by the next poll
  bool overflow = false;                               // the next poll says events were lost
  bool refuse = false;
  int adds = 0;

  // Refused calls are counted too, so adds tells how many folders were tried.
  bool add(int) override {
    ++adds;
    return !refuse;
  }
  void prune() override {}
  // Events are handed out once and then cleared. The result is false when events were lost, and
  // exchange resets overflow so that only one poll says so.
  bool poll(const std::function<void(const dir_watch::Event&)>& seen) override {
    for (const auto& [name, is_dir] : events) seen(dir_watch::Event{name, is_dir});
    events.clear();
    return !std::exchange(overflow, false);
  }
};

TEST(LuaTime, WalksOnlyAfterAChangeThatCanMoveTheTime) {
  TempDir dir;
  const fs::path root = make_project(dir);
  auto owned = std::make_unique<Scripted>();
  // The reference stays good after the move below, since moving a unique_ptr hands over the
  // pointer and leaves the object where it is.
  Scripted& w = *owned;
  vfs::LuaTime lua_time(root, std::move(owned));
  const auto touch = [&](int seconds) { fs::last_write_time(root / "main.lua", at(seconds)); };
  ASSERT_EQ(lua_time.newest(), at(0));
  EXPECT_EQ(w.adds, 3) << "every folder the walk lists: the root, lib and meta";

  touch(1);
  EXPECT_EQ(lua_time.newest(), at(0)) << "nothing reported, nothing walked";
  // main.lua already stands at at(1), so a walk set off by one of these names would show. LIB.LUA
  // is here because the ending is matched by case.
  w.events = {{"notes.txt", false}, {".main.lua.swp", false}, {".git", true}, {"main.lua.bak", false},
              {"LIB.LUA", false}};
  EXPECT_EQ(lua_time.newest(), at(0)) << "names the walk never counts";
  EXPECT_EQ(w.adds, 3);

  struct Case {
    const char* name;
    // What is touched is main.lua each time, whatever name is reported, so the new time shows only
    // if the report led to a walk. A folder counts under any unhidden name, and an empty name,
    // which tells nothing, must lead to a walk as well.
    bool is_dir;
  } moving[] = {{"main.lua", false}, {"lib", true}, {"odd.lua", true}, {"", false}, {"new", true}};
  int t = 2;
  for (const auto& c : moving) {
    touch(t);
    w.events = {{c.name, c.is_dir}};
    EXPECT_EQ(lua_time.newest(), at(t)) << '"' << c.name << '"';
    ++t;
  }

  touch(20);
  w.overflow = true;
  EXPECT_EQ(lua_time.newest(), at(20)) << "lost events: walked again";

  // A refused watch leaves a folder nobody reports on: walked on every ask
  // until every folder is watched again.
  w.refuse = true;
  touch(21);
  w.overflow = true;
  EXPECT_EQ(lua_time.newest(), at(21));
  touch(22);
  EXPECT_EQ(lua_time.newest(), at(22));
  w.refuse = false;
  // This ask still walks, because the last one left folders unwatched. Its own adds succeed, so
  // the next ask relies on reports again and, given none, keeps 23 while the file stands at 24.
  touch(23);
  EXPECT_EQ(lua_time.newest(), at(23));
  touch(24);
  EXPECT_EQ(lua_time.newest(), at(23)) << "watched again: trusted again";
}

TEST(LuaTime, WithoutAWatcherEveryAskWalks) {
  TempDir dir;
  const fs::path root = make_project(dir);
  vfs::LuaTime lua_time(root, nullptr);
  ASSERT_EQ(lua_time.newest(), at(0));
  fs::last_write_time(root / "lib/a.lua", at(1));
  EXPECT_EQ(lua_time.newest(), at(1));
  // A root that does not exist gives no time instead of an error.
  EXPECT_EQ(vfs::LuaTime(dir.path() / "missing", nullptr).newest(), std::nullopt);
}

}  // namespace

/*
 * Starts real child processes through the file manager code and checks what they were given and
 * how they ended. Small shell scripts stand in for the opener, found by putting the test's own bin
 * folder first in PATH. Launching returns at once with a handle, and the tests then poll either
 * for a file the script writes or for the handle's outcome.
 */
#include "platform/file_manager.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// Waits for a file the started program writes.
std::string wait_for(const fs::path& p) {
  // At most 200 rounds of 10 ms, about two seconds; a file that never comes gives an empty string,
  // which then fails the caller's comparison.
  for (int i = 0; i < 200 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(p) ? read_file(p) : "";
}

// An executable script at dir/name that writes its arguments, one a line, to out.
void fake_program(const TempDir& dir, const std::string& name, const fs::path& out) {
  // The script writes to a .tmp name and renames it at the end, so a reader that sees the file
  // sees all the arguments. The path stands in single quotes and must not contain one.
  const auto p = dir.write("bin/" + name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                             out.string() + ".tmp'\nmv '" + out.string() + ".tmp' '" + out.string() +
                                             "'\n");
  chmod(p.c_str(), 0755);
}

TEST(FileManager, TheFolderHoldingAPath) {
  EXPECT_EQ(file_manager::containing_folder("/home/a/save.json"), fs::path("/home/a"));
  EXPECT_EQ(file_manager::containing_folder("save.json"), fs::path("save.json"));
}

TEST(FileManager, OpensTheFolderWithThePathAsOneArgumentAndDoesNotWait) {
  TempDir dir;
  const fs::path out = dir.path() / "args.txt";
  fake_program(dir, "xdg-open", out);
  // The system folders stay in PATH because the script needs mv.
  ScopedEnv path("PATH", (dir.path() / "bin").string() + ":/usr/bin:/bin");
  // A shell would split this name at the space and semicolon; one output line shows it arrived as
  // a single argument.
  const fs::path odd = dir.path() / "a dir; $(touch pwned)" / "save.json";
  ASSERT_TRUE(file_manager::open_in_file_manager(odd));
  EXPECT_EQ(wait_for(out), odd.parent_path().string() + "\n");
  EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
}

TEST(FileManager, AProgramThatCannotStartIsAnError) {
  auto s = file_manager::launch_detached({"/nonexistent/opener", "x"});
  // A program that can't be started fails the launch itself, so there is no handle to ask.
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().display(), "starting /nonexistent/opener: No such file or directory");
}

TEST(FileManager, ReturnsWhileTheProgramStillRuns) {
  TempDir dir;
  const auto p = dir.write("slow", "#!/bin/sh\nsleep 5\n");
  chmod(p.c_str(), 0755);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(file_manager::launch_detached({p.string()}));
  // A launcher that waited would need at least the script's five seconds; the limit of four leaves
  // a slow machine room.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

// Asks until the program's outcome is known, for up to five seconds.
std::optional<Status> outcome_of(file_manager::Started& started) {
  for (int i = 0; i < 500; ++i) {
    // This tests only whether an outcome exists; a failed Status is returned just like a good one.
    if (auto done = started.finished()) return done;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

TEST(FileManager, HowTheOpenerEndedIsToldWithoutWaiting) {
  TempDir dir;
  struct Case {
    std::string script;
    std::string failure;  // empty for success
  };
  // In the last script $$ is the shell's own process id, so it kills itself with SIGKILL, signal
  // 9.
  const Case cases[] = {
      {"exit 0", ""},
      {"exit 3", "xdg-open exited with status 3"},
      {"kill -KILL $$", "xdg-open ended by signal 9"},
  };
  for (const auto& c : cases) {
    const auto p = dir.write("bin/xdg-open", "#!/bin/sh\n" + c.script + "\n");
    chmod(p.c_str(), 0755);
    ScopedEnv path("PATH", (dir.path() / "bin").string() + ":/usr/bin:/bin");
    auto started = file_manager::open_in_file_manager(dir.path() / "save.json");
    ASSERT_TRUE(started) << c.script;
    auto outcome = outcome_of(*started);
    ASSERT_TRUE(outcome) << c.script;
    if (c.failure.empty()) {
      EXPECT_TRUE(*outcome) << c.script;
    } else {
      ASSERT_FALSE(*outcome) << c.script;
      EXPECT_EQ(outcome->error().display(), c.failure);
    }
    // The system hands out a child's exit status once, so a second call has to answer from what
    // was kept.
    EXPECT_TRUE(started->finished());  // and it stays known
  }
}

TEST(FileManager, AProgramStillRunningHasNoOutcomeYet) {
  TempDir dir;
  const auto p = dir.write("slow", "#!/bin/sh\nsleep 1\n");
  chmod(p.c_str(), 0755);
  auto started = file_manager::launch_detached({p.string()});
  ASSERT_TRUE(started);
  // The script sleeps for a second, so a call right after the launch finds it running.
  EXPECT_EQ(started->finished(), std::nullopt);
  auto outcome = outcome_of(*started);
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(*outcome);
}

}  // namespace

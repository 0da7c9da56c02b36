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
  for (int i = 0; i < 200 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(p) ? read_file(p) : "";
}

// An executable script at dir/name that writes its arguments, one a line, to out.
void fake_program(const TempDir& dir, const std::string& name, const fs::path& out) {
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
  ScopedEnv path("PATH", (dir.path() / "bin").string() + ":/usr/bin:/bin");
  const fs::path odd = dir.path() / "a dir; $(touch pwned)" / "save.json";
  ASSERT_TRUE(file_manager::open_in_file_manager(odd));
  EXPECT_EQ(wait_for(out), odd.parent_path().string() + "\n");
  EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
}

TEST(FileManager, AProgramThatCannotStartIsAnError) {
  auto s = file_manager::launch_detached({"/nonexistent/opener", "x"});
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().display(), "starting /nonexistent/opener: No such file or directory");
}

TEST(FileManager, ReturnsWhileTheProgramStillRuns) {
  TempDir dir;
  const auto p = dir.write("slow", "#!/bin/sh\nsleep 5\n");
  chmod(p.c_str(), 0755);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(file_manager::launch_detached({p.string()}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

}  // namespace

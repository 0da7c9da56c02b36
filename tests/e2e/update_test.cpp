// `pomki update` as a user runs it: a copy of the built executable, installed
// in a folder of its own, updates itself from a release host on 127.0.0.1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/fake_release.hpp"
#include "support/release_server.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::answer_latest;
using testing_support::file_entry;
using testing_support::HttpReply;
using testing_support::HttpServer;
using testing_support::kLatestPath;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::publish_archive;
using testing_support::read_file;
using testing_support::release_archive_path;
using testing_support::run_process;
using testing_support::tar_gz_bytes;
using testing_support::TempDir;

namespace {

// The release 0.7.0 as its archive holds it; its executable answers
// --version the way the real one does.
std::string release_0_7_0() {
  // The executable is packed with mode 0644, without an execute bit, so running the installed file
  // later succeeds only if the update makes it executable itself.
  return tar_gz_bytes({file_entry("pomki-0.7.0-linux-x86_64/pomki", testing_support::fake_release("0.7.0"), 0644),
                       file_entry("pomki-0.7.0-linux-x86_64/LICENSE", "license text")});
}

// Each test gets its own temporary folder holding a copy of the built executable, and its own
// release server. A test first scripts the server's answers, then runs the copy as a child process
// whose environment points at that server, and finally checks output, request counts and what is
// left on disk.
class UpdateCommand : public ::testing::Test {
 protected:
  // The path is made canonical because the expected messages contain it verbatim; a symlink in the
  // temporary path could otherwise make them differ from what the executable prints about itself.
  UpdateCommand() : folder_(fs::canonical(tmp_.path()) / "tools") { install(folder_); }

  // A copy of the built pomki at dir/pomki.
  void install(const fs::path& dir) {
    fs::create_directories(dir);
    fs::copy_file(POMKI_EXE, dir / "pomki");
  }
  fs::path exe() const { return folder_ / "pomki"; }

  ProcessOptions options() const {
    ProcessOptions o;
    o.env["NO_COLOR"] = "1";
    o.env["DISPLAY"] = std::nullopt;
    // Both addresses must lead to the local server: this one answers which release is latest, the
    // next is the base for archive downloads and has to line up with release_archive_path().
    o.env["POMKI_UPDATE_URL"] = server_.base() + kLatestPath;
    o.env["POMKI_TEMPLATE_BASE"] = server_.base() + "/download";
    o.cwd = tmp_.path();
    return o;
  }
  ProcessResult update(const fs::path& exe, const ProcessOptions& o) { return run_process({exe.string(), "update"}, o); }
  ProcessResult update() { return update(exe(), options()); }
  std::string version_of(const fs::path& exe) { return run_process({exe.string(), "--version"}).out; }

  // Sorted because directory_iterator gives no fixed order. Comparing the full list also catches
  // staging leftovers, which an existence check on known names would miss.
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The old executable is there byte for byte and still runs.
  void expect_old_executable() {
    // Equal bytes alone would not reveal a lost execute bit, so the file is also run. A missing
    // .bak shows that no swap took place.
    EXPECT_EQ(read_file(exe()), read_file(POMKI_EXE));
    EXPECT_EQ(version_of(exe()), "pomki 0.6.1\n");
    EXPECT_FALSE(fs::exists(exe().string() + ".bak"));
  }

  std::string checking() const { return "[pomki] checking " + server_.base() + kLatestPath + "\n"; }

  // Declaration order matters: folder_ is initialized from tmp_.path(), so tmp_ has to come first.
  TempDir tmp_;
  fs::path folder_;
  HttpServer server_;
};

TEST_F(UpdateCommand, InstallsTheNewReleaseAndKeepsTheOldOneBeside) {
  answer_latest(server_, R"({"tag_name": "v0.7.0", "draft": false})");
  publish_archive(server_, "0.7.0", release_0_7_0());
  auto r = update();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The whole output is compared, so the wording, the order of the steps and the absence of extra
  // lines are all pinned.
  EXPECT_EQ(r.out, checking() + "[pomki] updating v0.6.1 -> v0.7.0\n" + "[pomki] downloading " + server_.base() +
                       release_archive_path("0.7.0") + "\n" + "[pomki] updated to v0.7.0; previous binary saved to " +
                       exe().string() + ".bak\n");
  EXPECT_EQ(version_of(exe()), "pomki 0.7.0\n");
  EXPECT_EQ(version_of(exe().string() + ".bak"), "pomki 0.6.1\n");
  EXPECT_EQ(read_file(exe().string() + ".bak"), read_file(POMKI_EXE));
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"pomki", "pomki.bak"}));
}

TEST_F(UpdateCommand, AlreadyOnTheLatestDownloadsNothing) {
  answer_latest(server_, R"({"tag_name": "v0.6.1"})");
  // The archive is published although it should not be fetched: a wrong download would then
  // succeed and be counted in hits(). Its content reports 0.7.0, so a wrong install would show in
  // the version too.
  publish_archive(server_, "0.6.1", release_0_7_0());
  auto r = update();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, checking() + "[pomki] already on latest: v0.6.1\n");
  EXPECT_EQ(server_.hits(release_archive_path("0.6.1")), 0);
  expect_old_executable();
  EXPECT_EQ(folder_names(), std::vector<std::string>{"pomki"});
}

TEST_F(UpdateCommand, DigestMismatchLeavesTheOldExecutable) {
  const std::string archive = release_0_7_0();
  // This tag has no leading "v", yet the archive is still requested under the path for 0.7.0.
  answer_latest(server_, R"({"tag_name": "0.7.0"})");
  // The last argument replaces the published digest with one of the right length, 64 hex digits,
  // that does not match the archive.
  publish_archive(server_, "0.7.0", archive, std::string(64, '0'));
  auto r = update();
  EXPECT_EQ(r.status, 1);
  // The staging name has a varying part after ".pomki-update-", so only the start and the end of
  // the message can be compared.
  EXPECT_TRUE(r.err.starts_with("[pomki] sha256 mismatch for " + folder_.string() + "/.pomki-update-")) << r.err;
  EXPECT_TRUE(r.err.ends_with(": expected " + std::string(64, '0') + ", got " + sha256::hex(sha256::of(archive)) +
                              "\n"))
      << r.err;
  expect_old_executable();
  EXPECT_EQ(folder_names(), std::vector<std::string>{"pomki"});
}

TEST_F(UpdateCommand, RateLimitGivesItsOwnMessage) {
  answer_latest(server_, R"({"message": "API rate limit exceeded"})", 403);
  auto r = update();
  EXPECT_EQ(r.status, 1);
  // The message depends on the 403 status; the text in the server's JSON body is not repeated to
  // the user.
  EXPECT_EQ(r.err, "[pomki] GitHub API returned 403; likely rate limited (60 req/hour per IP). Try again later.\n");
  expect_old_executable();
}

TEST_F(UpdateCommand, AnInterruptedDownloadLeavesTheOldExecutable) {
  answer_latest(server_, R"({"tag_name": "v0.7.0"})");
  server_.route(release_archive_path("0.7.0"), HttpReply{.stall = true});
  ProcessOptions o = options();
  // The limit must leave time to start, query the latest release and request the archive. The
  // single hit checked below proves the process got that far before it was killed.
  o.timeout = std::chrono::seconds(3);
  auto r = update(exe(), o);
  EXPECT_TRUE(r.timed_out) << "the download was under way when the process was killed";
  EXPECT_EQ(server_.hits(release_archive_path("0.7.0")), 1);
  expect_old_executable();
}

TEST_F(UpdateCommand, UnwritableFolderFailsBeforeAnyRequest) {
  answer_latest(server_, R"({"tag_name": "v0.7.0"})");
  publish_archive(server_, "0.7.0", release_0_7_0());
  // When the update runs under another user id, that user must be able to pass through the parent
  // folder to reach the executable.
  fs::permissions(tmp_.path(), static_cast<fs::perms>(0755));
  // Mode 0555 still allows listing the folder and running the executable, but not creating files
  // beside it.
  fs::permissions(folder_, static_cast<fs::perms>(0555));
  // Permission bits do not hold back root, so root runs the update as nobody.
  std::vector<std::string> argv = {exe().string(), "update"};
  if (geteuid() == 0)
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  auto r = run_process(argv, options());
  // Write permission is restored before the checks, so the folder can be emptied at cleanup
  // whatever their outcome.
  fs::permissions(folder_, static_cast<fs::perms>(0755));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "[pomki] cannot stage update next to " + exe().string() +
                       ": Permission denied. The binary's directory must be writable; try with elevated permissions.\n");
  // No hit on the latest-release path shows that the folder is tested for writing before the
  // network is used.
  EXPECT_EQ(server_.hits(kLatestPath), 0);
  expect_old_executable();
  EXPECT_EQ(folder_names(), std::vector<std::string>{"pomki"});
}

TEST_F(UpdateCommand, SourceBuildIsRefused) {
  // The same executable updates normally from "tools"; only the "/build/" part of this path causes
  // the refusal.
  const fs::path build = fs::canonical(tmp_.path()) / "src" / "build";
  install(build);
  answer_latest(server_, R"({"tag_name": "v0.7.0"})");
  auto r = update(build / "pomki", options());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "[pomki] refusing to update " + (build / "pomki").string() +
                       ": path contains '/build/'. `pomki update` only replaces binaries downloaded from GitHub "
                       "releases.\n");
  EXPECT_EQ(server_.hits(kLatestPath), 0);
  EXPECT_EQ(read_file(build / "pomki"), read_file(POMKI_EXE));
}

}  // namespace

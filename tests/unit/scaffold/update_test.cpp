/*
 * Runs an update of an installed pomki from start to finish against a local HTTP server, then
 * checks the helpers for refused paths, version syntax, backup name, endpoint and target without a
 * server. The Update fixture puts a fake installation in a temporary folder and points settings_
 * at the server. A test sets up the replies, calls update(), and compares the status, the captured
 * stdout and the files left on disk. Replies must be in place before update() runs; a later reply
 * for the same path takes over from the earlier one, which lets the tables of cases share one
 * server.
 */
#include "scaffold/update.hpp"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_release.hpp"
#include "support/release_server.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::answer_latest;
using testing_support::file_entry;
using testing_support::HttpReply;
using testing_support::HttpServer;
using testing_support::kLatestPath;
using testing_support::publish_archive;
using testing_support::read_file;
using testing_support::release_archive_path;
using testing_support::ScopedEnv;
using testing_support::tar_gz_bytes;
using testing_support::TempDir;

namespace {

// Plain text with no version in it, so the v0.6.1 in the expected messages can't have been read
// from the installed file.
const std::string kOld = "old pomki executable";
// Must be a runnable x86_64 release that answers --version with "pomki 0.7.0"; an archive holding
// anything else is refused before the replacement.
const std::string kNew = testing_support::fake_release("0.7.0");

// Packs the executable as 0644 on purpose: the 0755 seen after an update must then have been set
// by the update and not copied from the archive. The top folder carries the version and target,
// like the archive's own name.
std::string release_archive(const std::string& exe_bytes = kNew) {
  return tar_gz_bytes({file_entry("pomki-0.7.0-linux-x86_64/pomki", exe_bytes, 0644),
                       file_entry("pomki-0.7.0-linux-x86_64/README.md", "notes")});
}

// What one run of the update gave: its status and the progress lines it printed to stdout.
struct Outcome {
  Status status;
  std::string out;
};

// An installed executable in a folder of its own and a release host for it.
class Update : public ::testing::Test {
 protected:
  Update() {
    fs::create_directories(folder());
    work_.write("install/pomki", kOld);
    // Both the release query and the downloads go to the local server, so no test depends on the
    // network.
    settings_.endpoint = server_.base() + kLatestPath;
    settings_.base = server_.base() + "/download";
    settings_.exe = exe();
    // Keeps a transfer that stops moving from holding up the whole test run.
    settings_.options.stall_timeout = std::chrono::seconds(1);
  }

  fs::path folder() const { return work_.path() / "install"; }
  fs::path exe() const { return folder() / "pomki"; }
  std::string url(const std::string& path) const { return server_.base() + path; }

  // Ends the stdout capture on success and failure alike, because run reports errors through its
  // Status. The method shares its name with the namespace, but a name before :: is looked up
  // without regard to functions, so update::run still reaches the namespace.
  Outcome update() {
    testing::internal::CaptureStdout();
    Status s = update::run(settings_);
    return {std::move(s), testing::internal::GetCapturedStdout()};
  }

  // Sorted because directory_iterator gives no fixed order. Names that start with a dot are listed
  // too, so a forgotten working folder or lock file shows up.
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // A failed update changes nothing and leaves no working folder.
  void expect_untouched() const {
    EXPECT_EQ(read_file(exe()), kOld);
    // The exact list also rules out a .bak file, a lock file and a .pomki-update- folder.
    EXPECT_EQ(folder_names(), std::vector<std::string>{"pomki"});
  }

  TempDir work_;
  HttpServer server_;
  update::Settings settings_;
};

TEST_F(Update, ReplacesTheExecutableAndKeepsABackup) {
  answer_latest(server_, R"({"tag_name": "v0.7.0", "name": "pomki 0.7.0"})");
  publish_archive(server_, "0.7.0", release_archive());
  auto r = update();
  ASSERT_TRUE(r.status) << r.status.error().display();
  const std::string archive_url = url(release_archive_path("0.7.0"));
  // Compares the whole output, which fixes the order of the steps: the query, the version change,
  // the download, and the success line once the backup exists.
  EXPECT_EQ(r.out, "[pomki] checking " + settings_.endpoint + "\n" +
                       "[pomki] updating v0.6.1 -> v0.7.0\n" +
                       "[pomki] downloading " + archive_url + "\n" +
                       "[pomki] updated to v0.7.0; previous binary saved to " + exe().string() + ".bak\n");
  EXPECT_EQ(read_file(exe()), kNew);
  EXPECT_EQ(fs::status(exe()).permissions(), static_cast<fs::perms>(0755));
  EXPECT_EQ(read_file(exe().string() + ".bak"), kOld);
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"pomki", "pomki.bak"})) << "the working folder is gone";

  // The added line end lets the searches below match a header even if it is the last one in the
  // request. The \r\n in front of each name ties the match to the start of a line.
  const std::string head = server_.last_request(kLatestPath) + "\r\n";
  EXPECT_NE(head.find("\r\nUser-Agent: pomki/0.6.1\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nAccept: application/vnd.github+json\r\n"), std::string::npos) << head;
  EXPECT_EQ(server_.last_request(release_archive_path("0.7.0")).find("User-Agent: pomki"), std::string::npos)
      << "archive downloads carry no headers of the program's own";
}

TEST_F(Update, AnOlderBackupIsReplaced) {
  // With a .bak already there, the update must overwrite it with the executable being replaced;
  // failing on it or keeping the earlier text would both lose kOld.
  work_.write("install/pomki.bak", "a backup of an earlier update");
  answer_latest(server_, R"({"tag_name": "0.7.0"})");
  publish_archive(server_, "0.7.0", release_archive());
  auto r = update();
  ASSERT_TRUE(r.status) << r.status.error().display();
  EXPECT_EQ(read_file(exe().string() + ".bak"), kOld);
}

// Leading v's are dropped, so "vv0.7.0" installs 0.7.0, and what remains is compared with the
// running version for equality, not for order. That is why 0.5.0 counts as an update from 0.6.1.
TEST_F(Update, TagsThatNameAVersion) {
  struct Case {
    const char* tag;
    const char* installs;  // nullptr: already the latest
  };
  const Case cases[] = {
      {"v0.6.1", nullptr},
      {"0.6.1", nullptr},
      {"vv0.7.0", "0.7.0"},
      {"0.5.0", "0.5.0"},  // older releases install too
      {"v1.0.0-rc.1", "1.0.0-rc.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // A new folder for each tag, since an installing case replaces the executable and leaves a
    // .bak that would spoil the checks of the next one.
    TempDir fresh;
    fresh.write("pomki", kOld);
    settings_.exe = fresh.path() / "pomki";
    answer_latest(server_, std::string(R"({"tag_name": ")") + c.tag + "\"}");
    // Nothing is published for the tags equal to the running version: those runs have to succeed
    // without a download.
    if (c.installs) publish_archive(server_, c.installs, release_archive(testing_support::fake_release(c.installs)));
    auto r = update();
    ASSERT_TRUE(r.status) << r.status.error().display();
    if (!c.installs) {
      EXPECT_EQ(r.out, "[pomki] checking " + settings_.endpoint + "\n[pomki] already on latest: v0.6.1\n");
      EXPECT_EQ(read_file(settings_.exe), kOld);
      EXPECT_FALSE(fs::exists(fresh.path() / "pomki.bak"));
    } else {
      EXPECT_NE(r.out.find(std::string("updating v0.6.1 -> v") + c.installs + "\n"), std::string::npos) << r.out;
      EXPECT_EQ(read_file(settings_.exe), testing_support::fake_release(c.installs));
      // The installing cases have different versions and so different archive paths, which makes 1
      // the full count for this case alone.
      EXPECT_EQ(server_.hits(release_archive_path(c.installs)), 1);
    }
  }
}

// Each reply breaks the query at a different stage: HTTP status, size, transfer, encoding, JSON,
// the tag's type and finally its syntax. None of them may get as far as the download.
TEST_F(Update, FailuresOfTheReleaseQueryChangeNothing) {
  const std::string latest = url(kLatestPath);
  struct Case {
    std::string name;
    HttpReply reply;
    std::string error;  // the whole message, or its start when it ends in "…"
  };
  // The cap is 1048576 bytes. A "{" plus filler of that size is one byte over, and without a
  // length header the excess shows up only while reading. In the non-UTF-8 case 20 bytes come
  // before 0xff, so the reported offset counts from 0. "vvv" loses all its letters and is quoted
  // as "". The last tag has three numeric parts but slashes in its suffix; as the tag becomes part
  // of the archive path, it must be refused.
  const std::vector<Case> cases = {
      {"rate limited", {.status = 403, .body = "{}"},
       "GitHub API returned 403; likely rate limited (60 req/hour per IP). Try again later."},
      {"no release", {.status = 404, .body = "{}"}, "GitHub API returned 404; no published release found."},
      {"server error", {.status = 500, .body = "{}"},
       "fetching " + latest + ": The requested URL returned error: 500"},
      {"oversize", {.body = "{\"tag_name\": \"v0.7.0\"}", .filler = update::kReleaseBodyCap},
       "response from " + latest + " exceeds 1048576-byte cap"},
      {"oversize without length", {.body = "{", .filler = update::kReleaseBodyCap, .no_length = true},
       "response from " + latest + " exceeds 1048576-byte cap"},
      {"cut short", {.body = "{\"tag_name\"", .cut_after = 5}, "reading body of " + latest + ": …"},
      {"not utf-8", {.body = "{\"tag_name\": \"v0.7.0\xff\"}"},
       "non-utf8 body from " + latest + ": invalid UTF-8 at byte 20"},
      {"not json", {.body = "<html>rate limit</html>"}, "parsing GitHub release JSON: …"},
      {"no tag", {.body = R"({"name": "v0.7.0"})"}, "GitHub release JSON missing tag_name"},
      {"tag not a string", {.body = R"({"tag_name": 7})"}, "GitHub release JSON missing tag_name"},
      {"not an object", {.body = R"(["v0.7.0"])"}, "GitHub release JSON missing tag_name"},
      {"two parts", {.body = R"({"tag_name": "0.7"})"},
       "unexpected tag \"0.7\" from GitHub; expected MAJOR.MINOR.PATCH"},
      {"only letters v", {.body = R"({"tag_name": "vvv"})"},
       "unexpected tag \"\" from GitHub; expected MAJOR.MINOR.PATCH"},
      {"escaped in the message", {.body = R"({"tag_name": "v0.7\n"})"},
       "unexpected tag \"0.7\\n\" from GitHub; expected MAJOR.MINOR.PATCH"},
      {"a path in the suffix", {.body = R"({"tag_name": "v0.7.0-x/../../y"})"},
       "unexpected tag \"0.7.0-x/../../y\" from GitHub; expected MAJOR.MINOR.PATCH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route(kLatestPath, c.reply);
    auto r = update();
    ASSERT_FALSE(r.status);
    const std::string& text = r.status.error().display();
    // The ellipsis takes several bytes in UTF-8, so its own size is cut off rather than one
    // character. The text must also be longer than the start, which demands some detail after the
    // colon.
    if (c.error.ends_with("…")) {
      const std::string start = c.error.substr(0, c.error.size() - std::string("…").size());
      EXPECT_TRUE(text.starts_with(start) && text.size() > start.size()) << text;
    } else {
      EXPECT_EQ(text, c.error);
    }
    // Stops at the first progress line: no "updating" line may appear before the tag has been
    // accepted.
    EXPECT_EQ(r.out, "[pomki] checking " + latest + "\n");
    expect_untouched();
  }
}

// The cap is inclusive. The JSON has 22 bytes and is padded with 1048554 spaces, which JSON allows
// after a value, to reach exactly 1048576. The tag equals the running version, so no archive is
// needed.
TEST_F(Update, BodyOfExactlyTheCapIsRead) {
  std::string body = R"({"tag_name": "v0.6.1"})";
  body += std::string(update::kReleaseBodyCap - body.size(), ' ');
  answer_latest(server_, body);
  auto r = update();
  ASSERT_TRUE(r.status) << r.status.error().display();
  EXPECT_NE(r.out.find("already on latest: v0.6.1"), std::string::npos);
}

// The stages run on one server and each changes just the replies it names, so what an earlier
// stage set up still answers in the next.
TEST_F(Update, FailuresOfTheDownloadChangeNothing) {
  answer_latest(server_, R"({"tag_name": "v0.7.0"})");
  const std::string archive_url = url(release_archive_path("0.7.0"));
  const std::string archive = release_archive();
  const std::string good = sha256::hex(sha256::of(archive));
  // Well-formed as a SHA-256, with 64 hex digits, so the failure comes from the comparison and not
  // from the format.
  const std::string wrong(64, 'a');

  publish_archive(server_, "0.7.0", archive, wrong);
  auto mismatch = update();
  ASSERT_FALSE(mismatch.status);
  const std::string& text = mismatch.status.error().display();
  // The working folder's name ends in a part that differs between runs, so the message is checked
  // from both ends around it.
  EXPECT_TRUE(text.starts_with("sha256 mismatch for " + folder().string() + "/.pomki-update-")) << text;
  EXPECT_TRUE(text.ends_with("/pomki-0.7.0-linux-x86_64.tar.gz: expected " + wrong + ", got " + good)) << text;
  expect_untouched();

  // The archive from the stage before is still served; this time the checksum file beside it is
  // what can't be fetched.
  server_.route(release_archive_path("0.7.0") + ".sha256", HttpReply{.status = 404});
  auto no_sidecar = update();
  ASSERT_FALSE(no_sidecar.status);
  EXPECT_EQ(no_sidecar.status.error().display(),
            "fetching sha256 sidecar: downloading " + archive_url + ".sha256: The requested URL returned error: 404");
  expect_untouched();

  // Now both the archive and its .sha256 answer 404. The error names the archive, which shows that
  // it is requested first.
  server_.route(release_archive_path("0.7.0"), HttpReply{.status = 404});
  auto no_archive = update();
  ASSERT_FALSE(no_archive.status);
  EXPECT_EQ(no_archive.status.error().display(),
            "downloading " + archive_url + ": The requested URL returned error: 404");
  expect_untouched();

  // Publishing again restores both replies, so the download succeeds and the failure comes from
  // looking for pomki among the extracted files.
  publish_archive(server_, "0.7.0", tar_gz_bytes({file_entry("docs/README.md", "no executable here")}));
  auto empty = update();
  ASSERT_FALSE(empty.status);
  EXPECT_TRUE(empty.status.error().display().starts_with("pomki not found in extracted template at " +
                                                         folder().string() + "/.pomki-update-"))
      << empty.status.error().display();
  expect_untouched();
}

// What the archive calls pomki must be an executable for this system that is
// the release it claims, or nothing is replaced.
TEST_F(Update, OnlyARunnableReleaseIsInstalled) {
  answer_latest(server_, R"({"tag_name": "v0.7.0"})");
  // A copy of the good release with just the processor field changed, so no other check can be the
  // one that refuses it.
  std::string foreign = kNew;
  // In an ELF header the 16 identification bytes and the two-byte type come first, which puts
  // e_machine at offset 18. It is stored low byte first: 183, then 0.
  foreign[18] = static_cast<char>(183);  // e_machine: arm64
  foreign[19] = 0;
  const std::string keep = "; keeping the current executable";
  // The cases follow the order of the checks. The script would print the right version, yet it is
  // refused for not being ELF. The cut file keeps its header, passes the format and processor
  // checks and fails when it is started; the system's reason follows, so just the start of that
  // message is given.
  struct Case {
    const char* what;
    std::string exe;
    std::string why;
  } cases[] = {
      {"empty", "", "the pomki in the update archive is not an ELF executable" + keep},
      {"a web page", "<!DOCTYPE html><html><body>Not Found</body></html>",
       "the pomki in the update archive is not an ELF executable" + keep},
      {"a script", "#!/bin/sh\necho pomki 0.7.0\n", "the pomki in the update archive is not an ELF executable" + keep},
      {"another processor", foreign, "the pomki in the update archive is not built for x86_64" + keep},
      {"another version", testing_support::fake_release("0.6.9"),
       "the pomki in the update archive answers --version with \"pomki 0.6.9\", not \"pomki 0.7.0\"" + keep},
      {"cut short", kNew.substr(0, 4096),
       "the pomki in the update archive does not run here: "},
  };
  for (const auto& c : cases) {
    // Published anew for each case, so that a changed archive gets past the download and reaches
    // the checks on the executable.
    publish_archive(server_, "0.7.0", release_archive(c.exe));
    auto r = update();
    ASSERT_FALSE(r.status) << c.what;
    EXPECT_TRUE(r.status.error().display().starts_with(c.why)) << c.what << ": " << r.status.error().display();
    expect_untouched();
  }
}

// A second update while one runs is refused, so neither can lose the backup;
// what a killed update left beside the executable goes with the next one.
TEST_F(Update, OneUpdateAtATimeAndLeftoversGo) {
  // The tag equals the running version, so the cleanup is shown to happen even when there is
  // nothing to install.
  answer_latest(server_, R"({"tag_name": "v0.6.1"})");
  work_.write("install/.pomki-update-AbC123/pomki-0.7.0-linux-x86_64.tar.gz", "half a download");
  auto r = update();
  ASSERT_TRUE(r.status) << r.status.error().display();
  expect_untouched();

  // An flock belongs to the open file description, not to the process. Holding it through a
  // separate open therefore blocks the update even though both run in this process.
  const int held = ::open((folder() / ".pomki-update.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto busy = update();
  ::close(held);
  // Checked after the descriptor is closed, so a failing assertion can't leave the lock held.
  ASSERT_FALSE(busy.status);
  EXPECT_EQ(busy.status.error().display(),
            "another update of " + fs::canonical(exe()).string() + " is running; try again once it has finished.");
  // The one hit is from the first run: the refused one gave up before asking the server.
  EXPECT_EQ(server_.hits(kLatestPath), 1);
  // The folder's list isn't compared here, because the lock file this test created may still be in
  // it.
  EXPECT_EQ(read_file(exe()), kOld);
}

TEST_F(Update, RefusedLocationsAskNothing) {
  // Moves the executable under a folder named build, which marks it as a local build and not a
  // downloaded release.
  work_.write("build/pomki", kOld);
  settings_.exe = work_.path() / "build" / "pomki";
  answer_latest(server_, R"({"tag_name": "v0.7.0"})");
  auto r = update();
  ASSERT_FALSE(r.status);
  EXPECT_EQ(r.status.error().display(),
            "refusing to update " + fs::canonical(settings_.exe).string() +
                ": path contains '/build/'. `pomki update` only replaces binaries downloaded from GitHub releases.");
  // Empty even of the "checking" line, so the location is judged before anything is printed or
  // requested.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(server_.hits(kLatestPath), 0);
}

TEST_F(Update, MissingExecutableCannotBeResolved) {
  // The path is resolved before the query, so a missing file gives the system's own message and no
  // request.
  settings_.exe = folder() / "gone";
  auto r = update();
  ASSERT_FALSE(r.status);
  EXPECT_EQ(r.status.error().display(), "resolving current_exe: No such file or directory");
  EXPECT_EQ(server_.hits(kLatestPath), 0);
}

// refusal judges the text of the path alone, so none of these files has to exist.
TEST(UpdateLocation, RefusedFragmentsAndNetworkShares) {
  const std::string tail = ". `pomki update` only replaces binaries downloaded from GitHub releases.";
  struct Case {
    const char* path;
    const char* fragment;  // nullptr with `share` false: accepted
    bool share = false;
  };
  // The fragments include their slashes, so "/home/me/builds/" doesn't match "/build/" and
  // "/usr/local/bin/" doesn't match "/usr/bin/". They are tried before the network check:
  // "//fileserver/nix/store/pomki" is refused for its fragment. Paths starting with "//?/" or
  // "//./" name local devices on Windows and aren't taken for shares.
  const Case cases[] = {
      {"/usr/bin/pomki", "/usr/bin/"},
      {"/home/me/src/pomki/cmake-build-debug/pomki", "/cmake-build-debug/"},
      {"/home/me/src/pomki/build/pomki", "/build/"},
      {"/nix/store/abc-pomki-0.6.1/bin/pomki", "/nix/store/"},
      {"/opt/homebrew/bin/pomki", "/opt/homebrew/"},
      {"/home/linuxbrew/.linuxbrew/bin/pomki", "/home/linuxbrew/"},
      {"/usr/local/Cellar/pomki/0.6.1/bin/pomki", "/usr/local/Cellar/"},
      // The first fragment in order is named, wherever it sits.
      {"/nix/store/x/build/pomki", "/build/"},
      {"//fileserver/tools/pomki.exe", nullptr, true},
      {"//fileserver/nix/store/pomki", "/nix/store/"},
      {"//?/C:/tools/pomki.exe", nullptr},
      {"//./C:/tools/pomki.exe", nullptr},
      {"/home/me/.local/bin/pomki", nullptr},
      {"/usr/local/bin/pomki", nullptr},
      {"/home/me/builds/pomki", nullptr},
      {"/tmp/x/pomki", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto refused = update::refusal(c.path);
    if (c.fragment) {
      ASSERT_TRUE(refused);
      EXPECT_EQ(*refused, std::string("refusing to update ") + c.path + ": path contains '" + c.fragment + "'" + tail);
    } else if (c.share) {
      ASSERT_TRUE(refused);
      EXPECT_EQ(*refused, std::string("refusing to update ") + c.path + ": network paths are not supported.");
    } else {
      EXPECT_FALSE(refused) << *refused;
    }
  }
}

TEST(UpdateVersion, ThreeNumericPartsBeforeTheFirstDash) {
  // Just the part before the first dash is held to three numbers: leading zeros pass, and so does
  // an empty suffix or one with more dashes.
  for (const char* valid : {"1.2.3", "0.6.1", "10.20.30", "1.2.3-beta.1", "1.2.3-", "1.2.3-rc-1", "01.002.3"})
    EXPECT_TRUE(update::is_valid_version(valid)) << valid;
  // Pins what a lenient number parser might let through: a plus sign, a trailing space and a digit
  // outside ASCII. A leading v fails here too, so it has to be removed before this check.
  for (const char* invalid : {"", "1.2", "1..3", "1.2.3.4", "v1.2.3", "1.2.x", "1.2.3beta", ".1.2", "1.2.",
                              "-1.2.3", "1.2.+3", "1.2.3 ", "1.2.٣"})
    EXPECT_FALSE(update::is_valid_version(invalid)) << invalid;
}

TEST(UpdateBackup, AppendsBak) {
  EXPECT_EQ(update::backup_path("/home/me/bin/pomki"), "/home/me/bin/pomki.bak");
  // The suffix goes after the full name; replacing the extension would give pomki.bak instead.
  EXPECT_EQ(update::backup_path("C:/tools/pomki.exe"), "C:/tools/pomki.exe.bak");
}

TEST(UpdateEndpoint, EnvironmentOverridesTheDefault) {
  {
    // Unset for this block, so a value in the environment of whoever runs the tests can't hide the
    // default. The block ends before the variable is set below, which keeps the two restorations
    // from overlapping.
    ScopedEnv unset(templates::kLatestReleaseVariable, std::nullopt);
    EXPECT_EQ(update::release_endpoint(), templates::kLatestRelease);
    EXPECT_TRUE(update::release_endpoint().ends_with("/releases/latest"));
  }
  ScopedEnv set(templates::kLatestReleaseVariable, "http://127.0.0.1:9/latest");
  // The variable is read at each call; a value remembered from the first call would still give the
  // default here.
  EXPECT_EQ(update::release_endpoint(), "http://127.0.0.1:9/latest");
}

TEST(UpdateTarget, ThisBuildTakesTheLinuxArchive) {
  // The expected value is fixed, so this holds for Linux builds of the tests.
  EXPECT_EQ(update::own_target(), templates::Target::Linux);
}

}  // namespace

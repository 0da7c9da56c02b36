/*
 * Follows a template from its release address to a runtime on disk: the archive is fetched, then
 * its digest, the two are compared, and the files are unpacked into a cache folder and searched
 * for the runtime. Fixture tests set replies on a local server first, then call ensure and judge
 * the result, the hit counts and the leftovers. Later tests call single steps on hand-made folders
 * and cover the progress display. Some change the environment, working folder or stderr of the
 * whole process, which must be undone for the tests after them.
 */
#include "export/templates.hpp"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <filesystem>
#include <string>
#include <vector>

#include "base/sha256.hpp"
#include "export/progress.hpp"
#include "support/archive_maker.hpp"
#include "support/http_server.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using templates::Target;
using testing_support::ArchiveEntry;
using testing_support::ArchiveFormat;
using testing_support::file_entry;
using testing_support::HttpReply;
using testing_support::HttpServer;
using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

const char* kVersion = "0.6.1";
// Errors from ensure_cached end with this text, while those of sidecar_digest and locate, called
// directly further down, do not. Expected download messages are therefore the inner message plus
// kHint.
const std::string kHint = ". If this version isn't published, pass --template-path or --template-url.";

std::string hex_of(const std::string& bytes) { return sha256::hex(sha256::of(bytes)); }

// The bytes of an archive holding `entries`.
std::string archive_bytes(const std::vector<ArchiveEntry>& entries, ArchiveFormat format) {
  // The bytes are read into the return value before tmp is destroyed, so callers get plain data
  // and never a path into the folder.
  TempDir tmp;
  const fs::path p = tmp.path() / (format == ArchiveFormat::Zip ? "a.zip" : "a.tar.gz");
  testing_support::write_archive(p, entries, format);
  return read_file(p);
}

// A template as a release holds it, the runtime two folders deep.
std::string template_bytes(Target target) {
  switch (target) {
    case Target::Windows:
      return archive_bytes({file_entry("pomki-0.6.1/bin/pomki.exe", "MZ runtime")}, ArchiveFormat::Zip);
    case Target::Web:
      return archive_bytes({file_entry("dist/pomki.js", "js"), file_entry("dist/pomki.wasm", "wasm"),
                            file_entry("dist/shell.html", "<canvas>")},
                           ArchiveFormat::TarGz);
    // Linux and macOS share this archive, since locate looks for the same file name on both. The
    // tar entry carries mode 0755.
    default:
      return archive_bytes({file_entry("pomki-0.6.1/bin/pomki", "ELF runtime", 0755)}, ArchiveFormat::TarGz);
  }
}

// A release server on 127.0.0.1, a cache root and a private temporary area
// (so leftovers of a download are seen) for one test.
class TemplateDownload : public ::testing::Test {
 protected:
  TemplateDownload() : tmpdir_env_("TMPDIR", (work_.path() / "tmp").string()) {
    fs::create_directories(work_.path() / "tmp");
    // ensure passes these options on each call, so the two stalled cases in the fault table give
    // up after about a second.
    options_.stall_timeout = std::chrono::seconds(1);
  }

  std::string path_of(Target t) const { return "/v0.6.1/" + templates::archive_name(kVersion, t); }
  std::string url_of(Target t) const { return server_.base() + path_of(t); }
  // For Linux this is cache/templates/0.6.1/ plus the target's cache_dir. It is spelled out here,
  // not taken from ensure_cached, so the tests notice when the layout of the cache moves.
  fs::path target_dir(Target t) const {
    return cache() / "templates" / kVersion / std::string(templates::info(t).cache_dir);
  }
  fs::path cache() const { return work_.path() / "cache"; }

  // Serves the archive and a sidecar of "<digest>  <name>".
  void publish(Target t, const std::string& bytes) {
    server_.route(path_of(t), HttpReply{.body = bytes});
    server_.route(path_of(t) + ".sha256",
                  HttpReply{.body = hex_of(bytes) + "  " + templates::archive_name(kVersion, t) + "\n"});
  }

  Result<fs::path> ensure(Target t, bool no_cache = false) {
    return templates::ensure_cached(cache(), server_.base(), kVersion, t, no_cache, options_);
  }

  // Nothing of a download may stay in the temporary area.
  void expect_no_leftovers() const {
    EXPECT_EQ(testing_support::leftovers(work_.path() / "tmp"), std::vector<std::string>{});
    // The work folder need not exist after a failed run. Where it does, its lock file is the one
    // thing allowed to stay.
    if (fs::exists(cache() / "work"))
      EXPECT_EQ(testing_support::leftovers(cache() / "work"), std::vector<std::string>{".lock"});
  }

  // Keep this member first: tmpdir_env_ is built from work_.path(), and members are initialised in
  // order of declaration. They are destroyed in reverse, so the folder also outlives the variable
  // that points into it.
  TempDir work_;
  ScopedEnv tmpdir_env_;
  HttpServer server_;
  http::Options options_;
};

TEST_F(TemplateDownload, DownloadsVerifiesUnpacksThenReusesTheCache) {
  publish(Target::Linux, template_bytes(Target::Linux));
  testing::internal::CaptureStdout();
  auto dir = ensure(Target::Linux);
  // The capture ends before the ASSERT below, because a fatal failure leaves the test at once and
  // stdout would stay redirected.
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(dir) << dir.error().display();
  EXPECT_EQ(*dir, target_dir(Target::Linux));
  EXPECT_EQ(out, "[pomki] downloading " + url_of(Target::Linux) + "\n");
  auto runtime = templates::locate(*dir, Target::Linux);
  ASSERT_TRUE(runtime);
  EXPECT_EQ(std::get<templates::NativeRuntime>(*runtime).executable, *dir / "pomki-0.6.1/bin/pomki");
  expect_no_leftovers();

  // Cached: no request at all.
  ASSERT_TRUE(ensure(Target::Linux));
  // Both counters still stand at 1 from the first call, so a cache hit asks for neither the
  // archive nor its digest.
  EXPECT_EQ(server_.hits(path_of(Target::Linux)), 1);
  EXPECT_EQ(server_.hits(path_of(Target::Linux) + ".sha256"), 1);

  // --no-cache: the intact entry is replaced by a fresh download.
  std::ofstream(*dir / "stray.txt") << "old";
  ASSERT_TRUE(ensure(Target::Linux, true));
  EXPECT_EQ(server_.hits(path_of(Target::Linux)), 2);
  // stray.txt was planted in the old entry and is not part of the archive. It would survive if the
  // new files were merely unpacked over the old folder, so its absence shows that the entry was
  // replaced as a whole.
  EXPECT_FALSE(fs::exists(*dir / "stray.txt"));
  EXPECT_TRUE(templates::locate(*dir, Target::Linux));
}

TEST_F(TemplateDownload, EveryTargetUnpacksAndLocates) {
  // The targets share one cache root and one server, so each must find its own entry and not take
  // a neighbour's for its own.
  for (Target t : templates::kTargets) {
    publish(t, template_bytes(t));
    auto dir = ensure(t);
    ASSERT_TRUE(dir) << dir.error().display();
    auto runtime = templates::locate(*dir, t);
    ASSERT_TRUE(runtime) << runtime.error().display();
    if (t == Target::Web) {
      // locate returns a variant: WebRuntime for the web target, NativeRuntime for an executable.
      // std::get throws std::bad_variant_access when the other one is held, which would fail the
      // test.
      const auto& web = std::get<templates::WebRuntime>(*runtime);
      EXPECT_EQ(read_file(web.wasm), "wasm");
      EXPECT_EQ(read_file(web.shell), "<canvas>");
    }
  }
  expect_no_leftovers();
}

TEST_F(TemplateDownload, UpperCaseDigestWithFileNameVerifies) {
  const std::string bytes = template_bytes(Target::Windows);
  std::string digest = hex_of(bytes);
  // toupper is undefined for negative values, hence the detour through unsigned char.
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  server_.route(path_of(Target::Windows), HttpReply{.body = bytes});
  // There is no newline at the end here, unlike in publish; the spaces after the digest are enough
  // to end it.
  server_.route(path_of(Target::Windows) + ".sha256", HttpReply{.body = digest + "  pomki-0.6.1-windows-x86_64.zip"});
  auto dir = ensure(Target::Windows);
  ASSERT_TRUE(dir) << dir.error().display();
}

TEST_F(TemplateDownload, SidecarOfExactlyTheCapIsRead) {
  const std::string bytes = template_bytes(Target::Linux);
  std::string sidecar = hex_of(bytes) + "  ";
  // Pads the 64 digits and two spaces with 65470 more spaces to 65536 bytes. The cap is inclusive:
  // a body of exactly this size must be read, and a larger one is refused in the fault table
  // below.
  sidecar.resize(templates::kSidecarCap, ' ');
  server_.route(path_of(Target::Linux), HttpReply{.body = bytes});
  server_.route(path_of(Target::Linux) + ".sha256", HttpReply{.body = sidecar});
  auto dir = ensure(Target::Linux);
  ASSERT_TRUE(dir) << dir.error().display();
}

TEST_F(TemplateDownload, FollowsRedirectChains) {
  const std::string bytes = template_bytes(Target::Linux);
  // The archive takes three hops that mix a bare path with a full address and use different status
  // codes, so a relative Location must be resolved against the current server. The sidecar has a
  // redirect of its own.
  server_.route(path_of(Target::Linux), testing_support::redirect("/hop1"));
  server_.route("/hop1", testing_support::redirect(server_.base() + "/hop2", 301));
  server_.route("/hop2", testing_support::redirect("/storage/a.tar.gz", 307));
  server_.route("/storage/a.tar.gz", HttpReply{.body = bytes});
  server_.route(path_of(Target::Linux) + ".sha256", testing_support::redirect("/storage/a.tar.gz.sha256"));
  server_.route("/storage/a.tar.gz.sha256", HttpReply{.body = hex_of(bytes)});
  auto dir = ensure(Target::Linux);
  ASSERT_TRUE(dir) << dir.error().display();
  EXPECT_EQ(server_.hits("/storage/a.tar.gz"), 1);
}

TEST_F(TemplateDownload, BaseWithTrailingSlashes) {
  publish(Target::Linux, template_bytes(Target::Linux));
  auto dir = templates::ensure_cached(cache(), server_.base() + "///", kVersion, Target::Linux, false, options_);
  ASSERT_TRUE(dir) << dir.error().display();
  // The route is registered without extra slashes, so a hit shows that those at the end of the
  // base were dropped before the path was joined on.
  EXPECT_EQ(server_.hits(path_of(Target::Linux)), 1);
}

TEST_F(TemplateDownload, StaleEntryIsFetchedAgain) {
  publish(Target::Web, template_bytes(Target::Web));
  auto dir = ensure(Target::Web);
  ASSERT_TRUE(dir);
  // The folder stays but lacks one of its files. A cached entry counts only if locate finds the
  // runtime in it, so the mere existence of the folder must not stop a new download.
  fs::remove(*dir / "dist/pomki.wasm");
  ASSERT_FALSE(templates::locate(*dir, Target::Web));
  auto again = ensure(Target::Web);
  ASSERT_TRUE(again) << again.error().display();
  // Reading through the old path is intended: the repaired entry has to be in the same place as
  // before.
  EXPECT_EQ(read_file(*dir / "dist/pomki.wasm"), "wasm");
  EXPECT_EQ(server_.hits(path_of(Target::Web)), 2);
}

// Each fault fails with its message and leaves neither a cache entry nor a
// temporary file.
TEST_F(TemplateDownload, FaultsFailWithTheirMessage) {
  const std::string good = template_bytes(Target::Linux);
  const std::string url = url_of(Target::Linux);
  const std::string sidecar_url = url + ".sha256";
  // Only the first token of a sidecar is used as the digest, so the "x" after it does no harm.
  // Taking substr(1) of this text leaves a token of 63 digits.
  const std::string good_sidecar = hex_of(good) + "  x";
  // Random bytes hardly compress, so the archive stays near 200000 bytes and a cut at three
  // quarters falls inside the file's data. The fixed seed gives the same bytes on each run.
  std::mt19937 random(1);
  std::string noise(200000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::string big = archive_bytes({file_entry("pomki", noise)}, ArchiveFormat::TarGz);
  // This shortened archive is served with the digest of its own bytes. The comparison therefore
  // succeeds and the unpacking has to notice the damage, whereas the "cut short" row breaks off
  // the transfer itself.
  const std::string cut = big.substr(0, big.size() * 3 / 4);

  struct Case {
    const char* what;
    // The archive is requested before the sidecar. Rows whose archive request fails with a status
    // or stalls can leave the sidecar reply at {}, because the run ends before it is asked for.
    HttpReply archive;
    // The oversize rows hold a valid digest and must be refused for their size alone. The
    // non-UTF-8 row fails at byte 3, counted from zero, after "abc".
    HttpReply sidecar;
    std::string want;          // the whole message, or its start when `prefix`
    // Set for messages whose tail varies from run to run or comes from a library, such as the name
    // of the temporary file or the number of bytes still missing.
    bool prefix = false;
  } cases[] = {
      {"404", {.status = 404}, {}, "downloading " + url + ": The requested URL returned error: 404" + kHint},
      {"403", {.status = 403}, {}, "downloading " + url + ": The requested URL returned error: 403" + kHint},
      {"500", {.status = 500}, {}, "downloading " + url + ": The requested URL returned error: 500" + kHint},
      {"sidecar 404", {.body = good}, {.status = 404},
       "fetching sha256 sidecar: downloading " + sidecar_url + ": The requested URL returned error: 404" + kHint},
      {"empty sidecar", {.body = good}, {.body = " \n\t\r\n"}, "empty sha256 sidecar" + kHint},
      {"blank sidecar", {.body = good}, {.body = ""}, "empty sha256 sidecar" + kHint},
      {"63 digits", {.body = good}, {.body = good_sidecar.substr(1)},
       "malformed sha256 in sidecar: " + hex_of(good).substr(1) + kHint},
      {"not hex", {.body = good}, {.body = std::string(64, 'g') + "\n"},
       "malformed sha256 in sidecar: " + std::string(64, 'g') + kHint},
      {"non-utf8 sidecar", {.body = good}, {.body = "abc\xff"},
       "fetching sha256 sidecar: non-utf8 body from " + sidecar_url + ": invalid UTF-8 at byte 3" + kHint},
      {"oversize sidecar", {.body = good}, {.body = good_sidecar, .filler = templates::kSidecarCap},
       "fetching sha256 sidecar: response from " + sidecar_url + " exceeds 65536-byte cap" + kHint},
      {"oversize sidecar, no length", {.body = good}, {.body = good_sidecar, .filler = templates::kSidecarCap, .no_length = true},
       "fetching sha256 sidecar: response from " + sidecar_url + " exceeds 65536-byte cap" + kHint},
      {"digest mismatch", {.body = good}, {.body = hex_of("other")},
       "sha256 mismatch for " + (work_.path() / "tmp").string() + "/pomki-work-" + std::to_string(getuid()) + "/download-", true},
      {"transfer cut short", {.body = big, .cut_after = 1000}, {.body = hex_of(big)},
       "downloading " + url + ": transfer closed with ", true},
      {"truncated archive", {.body = cut}, {.body = hex_of(cut)}, "extracting ", true},
      {"stalled server", {.stall = true}, {}, "downloading " + url + ": Operation too slow", true},
      {"stalled sidecar", {.body = good}, {.stall = true},
       "fetching sha256 sidecar: downloading " + sidecar_url + ": Operation too slow", true},
      {"oversize archive", {.filler = templates::kArchiveCap + 1}, {.body = good_sidecar},
       "response from " + url + " exceeds 268435456-byte cap" + kHint},
  };
  // Routes are replaced in each round while cache and server stay the same. A fault that left a
  // usable entry behind would let the next round succeed from the cache, so the rows also check
  // each other.
  for (auto& c : cases) {
    server_.route(path_of(Target::Linux), c.archive);
    server_.route(path_of(Target::Linux) + ".sha256", c.sidecar);
    auto dir = ensure(Target::Linux);
    ASSERT_FALSE(dir) << c.what;
    const std::string& text = dir.error().display();
    if (c.prefix) EXPECT_TRUE(text.starts_with(c.want)) << c.what << "\n" << text;
    else EXPECT_EQ(text, c.want) << c.what;
    EXPECT_FALSE(fs::exists(target_dir(Target::Linux))) << c.what;
    expect_no_leftovers();
  }
}

TEST_F(TemplateDownload, DigestMismatchNamesBothDigests) {
  const std::string good = template_bytes(Target::Linux);
  server_.route(path_of(Target::Linux), HttpReply{.body = good});
  server_.route(path_of(Target::Linux) + ".sha256", HttpReply{.body = hex_of("other")});
  auto dir = ensure(Target::Linux);
  ASSERT_FALSE(dir);
  // Only the end is compared because the folder before the archive name is temporary. "expected"
  // is the digest from the sidecar and "got" the one computed from the received bytes; swapping
  // them would mislead the user.
  const std::string want = "/" + templates::archive_name(kVersion, Target::Linux) + ": expected " + hex_of("other") +
                           ", got " + hex_of(good) + kHint;
  EXPECT_TRUE(dir.error().display().ends_with(want)) << dir.error().display();
}

// Large bodies with no announced length are counted as they arrive.
TEST_F(TemplateDownload, OversizeArchiveWithoutLengthIsCutAtTheCap) {
  // One byte over 256 MiB (256 << 20 = 268435456). With no length sent, the size cannot be refused
  // up front, yet the message must equal the one for an announced length.
  server_.route(path_of(Target::Linux), HttpReply{.filler = templates::kArchiveCap + 1, .no_length = true});
  auto dir = ensure(Target::Linux);
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error().display(), "response from " + url_of(Target::Linux) + " exceeds 268435456-byte cap" + kHint);
  EXPECT_EQ(server_.hits(path_of(Target::Linux) + ".sha256"), 0) << "nothing after a refused archive";
  expect_no_leftovers();
}

TEST(TemplateFileBase, FolderOfLocalBuilds) {
  TempDir tmp;
  const std::string bytes = template_bytes(Target::Linux);
  // The names are written out, not built with archive_name, so a change of the naming scheme shows
  // up here as a failed lookup.
  tmp.write("releases/v0.6.1/pomki-0.6.1-linux-x86_64.tar.gz", bytes);
  tmp.write("releases/v0.6.1/pomki-0.6.1-linux-x86_64.tar.gz.sha256", hex_of(bytes) + "\n");
  const std::string base = "file://" + (tmp.path() / "releases").string() + "/";
  auto dir = templates::ensure_cached(tmp.path() / "cache", base, kVersion, Target::Linux, false, {});
  ASSERT_TRUE(dir) << dir.error().display();
  EXPECT_TRUE(templates::locate(*dir, Target::Linux));

  // Same base and same cache, but no macOS archive was written. The Linux entry cached a moment
  // ago must not be handed out for it.
  auto missing = templates::ensure_cached(tmp.path() / "cache", base, kVersion, Target::Macos, false, {});
  ASSERT_FALSE(missing);
  // The base ends in a slash and the message has a single one before "v0.6.1". What follows the
  // address is the transfer library's own wording and is only printed, not compared.
  EXPECT_TRUE(missing.error().display().starts_with("downloading " + base + "v0.6.1/pomki-0.6.1-macos-aarch64.tar.gz: "))
      << missing.error().display();
  EXPECT_TRUE(missing.error().display().ends_with(kHint));
}

TEST(TemplateNames, AddressesPerTarget) {
  struct Case {
    std::string base;
    Target target;
    std::string want;
  } cases[] = {
      {"https://h/rel", Target::Linux, "https://h/rel/v0.6.1/pomki-0.6.1-linux-x86_64.tar.gz"},
      {"https://h/rel///", Target::Macos, "https://h/rel/v0.6.1/pomki-0.6.1-macos-aarch64.tar.gz"},
      {"https://h/rel/", Target::Windows, "https://h/rel/v0.6.1/pomki-0.6.1-windows-x86_64.zip"},
      {"file:///srv/t", Target::Web, "file:///srv/t/v0.6.1/pomki-0.6.1-wasm.tar.gz"},
      {"", Target::Web, "/v0.6.1/pomki-0.6.1-wasm.tar.gz"},
  };
  // Trailing slashes, be it none or three, lead to the same address. Windows is the one target
  // with a zip, and the web archive is called wasm although messages call the target "web".
  for (const auto& c : cases) EXPECT_EQ(templates::template_url(c.base, kVersion, c.target), c.want);
  // Messages name targets as the command line spells them.
  EXPECT_EQ(templates::info(Target::Web).display, "web");
  EXPECT_EQ(templates::info(Target::Macos).display, "macos");
}

TEST(TemplateBase, EnvironmentOverridesTheDefault) {
  {
    // std::nullopt takes the variable out of the environment. Each value has a block of its own,
    // so one ScopedEnv is gone before the next is made.
    ScopedEnv env("POMKI_TEMPLATE_BASE", std::nullopt);
    EXPECT_EQ(templates::template_base(), templates::kDefaultBase);
  }
  {
    // The value comes back untouched, trailing slash included; slashes are dropped later, when the
    // address is built.
    ScopedEnv env("POMKI_TEMPLATE_BASE", "file:///mirror/");
    EXPECT_EQ(templates::template_base(), "file:///mirror/");
  }
  {
    ScopedEnv env("POMKI_TEMPLATE_BASE", "");
    EXPECT_EQ(templates::template_base(), "");
  }
  {
    // The byte 0xff cannot occur in UTF-8. Such a value is treated as if the variable were not
    // set, with no error.
    ScopedEnv env("POMKI_TEMPLATE_BASE", "http://bad\xff");
    EXPECT_EQ(templates::template_base(), templates::kDefaultBase);
  }
}

TEST(SidecarDigest, FirstTokenOfSixtyFourHexDigits) {
  const std::string digest = hex_of("x");
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // An upper-case digest comes back in the form that sha256::hex produces, so callers can compare
  // the two strings directly.
  EXPECT_EQ(*templates::sidecar_digest(upper + "  pomki-0.6.1-wasm.tar.gz\n"), digest);
  // Unicode white space (no-break space, ideographic space) separates too.
  EXPECT_EQ(*templates::sidecar_digest("\xc2\xa0" + digest + "\xe3\x80\x80name"), digest);
  EXPECT_EQ(templates::sidecar_digest("\xe3\x80\x80 \n").error().display(), "empty sha256 sidecar");
  // With 65 digits the token is refused as a whole. Taking just the first 64 would accept a
  // damaged sidecar.
  EXPECT_EQ(templates::sidecar_digest(digest + "0").error().display(), "malformed sha256 in sidecar: " + digest + "0");
}

TEST(CacheDir, FollowsTheUserCacheFolder) {
  ScopedEnv env("XDG_CACHE_HOME", "/somewhere/cache");
  auto dir = templates::cache_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, fs::path("/somewhere/cache/pomki"));
}

TEST(FindFile, DepthFirstRegularFilesOnly) {
  TempDir tmp;
  tmp.write("t/a/b/pomki", "deep");
  // The link leads to a real regular file, so a check that follows links would take it for a
  // match.
  fs::create_symlink(tmp.path() / "t/a/b/pomki", tmp.path() / "t/pomki.exe");
  fs::create_directories(tmp.path() / "elsewhere");
  tmp.write("elsewhere/shell.html", "x");
  // shell.html can be reached only through this link. Following folder links would let a search
  // leave the template, or never end on a loop.
  fs::create_directory_symlink(tmp.path() / "elsewhere", tmp.path() / "t/linked");
  const fs::path t = tmp.path() / "t";

  auto found = templates::find_file(t, "pomki");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, t / "a/b/pomki");
  // A link is neither matched nor followed.
  EXPECT_EQ(templates::find_file(t, "pomki.exe").error().display(),
            "pomki.exe not found in extracted template at " + t.string());
  EXPECT_FALSE(templates::find_file(t, "shell.html"));
  // A root that cannot be read gives the system's reason, which keeps it apart from a search that
  // ran and found nothing.
  EXPECT_EQ(templates::find_file(t / "none", "pomki").error().display(),
            "scanning " + (t / "none").string() + " for pomki: No such file or directory");
}

TEST(Locate, WebShellFallsBackToTheWorkingFolder) {
  TempDir tmp;
  tmp.write("t/pomki.js", "js");
  tmp.write("t/pomki.wasm", "wasm");
  const fs::path t = tmp.path() / "t";
  // The working folder belongs to the whole process. Both lookups run before it is restored and
  // their results are checked afterwards, so a fatal failure cannot leave later tests inside a
  // temporary folder.
  const fs::path old = fs::current_path();
  fs::current_path(tmp.path());
  // At this point there is no shell.html in the template or under web/, so this lookup must fail.
  // The same call succeeds once the file below has been written.
  auto none = templates::locate(t, Target::Web);
  tmp.write("web/shell.html", "<canvas>");
  auto fallback = templates::locate(t, Target::Web);
  fs::current_path(old);

  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().display(), "shell.html missing from wasm template and no fallback at web/shell.html");
  ASSERT_TRUE(fallback);
  // The fallback is returned as a relative path, so it is valid only as long as the working folder
  // stays the same.
  EXPECT_EQ(std::get<templates::WebRuntime>(*fallback).shell, fs::path("web/shell.html"));
  // pomki.js and pomki.wasm are both present but do not count as pomki: the whole file name has to
  // match.
  EXPECT_EQ(templates::locate(tmp.path() / "t", Target::Linux).error().display(),
            "pomki not found in extracted template at " + t.string());
  tmp.write("t/x/pomki.exe", "MZ");
  EXPECT_EQ(std::get<templates::NativeRuntime>(*templates::locate(t, Target::Windows)).executable, t / "x/pomki.exe");
}

TEST(DirSize, SumsFilesFollowingLinks) {
  TempDir tmp;
  tmp.write("d/a", std::string(100, 'a'));
  tmp.write("d/sub/b", std::string(20, 'b'));
  tmp.write("big", std::string(1000, 'c'));
  fs::create_symlink(tmp.path() / "big", tmp.path() / "d/link");
  fs::create_directory_symlink(tmp.path() / "d", tmp.path() / "d/sub/loop");
  // 100 + 20 bytes of plain files plus 1000 for the target of the link make 1120. The link "loop"
  // leads back to the top folder and adds nothing; walking into it would never end.
  EXPECT_EQ(*templates::dir_size(tmp.path() / "d"), 1120u);

  // A dangling link has no size to add. The whole sum fails and names the link, so callers don't
  // get a total that is silently too small.
  fs::create_symlink(tmp.path() / "gone", tmp.path() / "d/dangling");
  auto broken = templates::dir_size(tmp.path() / "d");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().display().starts_with("stat " + (tmp.path() / "d/dangling").string() + ": "));
  EXPECT_EQ(templates::dir_size(tmp.path() / "none").error().display(),
            "read_dir " + (tmp.path() / "none").string() + ": No such file or directory");
}

TEST(ReadSubdirs, FoldersSortedByName) {
  TempDir tmp;
  for (const char* d : {"b", "a", "B", "0.10.0", "0.9.0"}) fs::create_directories(tmp.path() / d);
  tmp.write("file", "");
  fs::create_directory_symlink(tmp.path() / "a", tmp.path() / "c-link");
  fs::create_symlink(tmp.path() / "gone", tmp.path() / "d-dangling");
  auto dirs = templates::read_subdirs(tmp.path());
  ASSERT_TRUE(dirs);
  std::vector<std::string> names;
  for (const auto& d : *dirs) names.push_back(d.filename().string());
  // Names are compared as text, not as versions: 0.10.0 comes before 0.9.0 because '1' sorts
  // before '9', and capitals come before small letters. The link to a folder is kept; the plain
  // file and the dangling link are left out.
  EXPECT_EQ(names, (std::vector<std::string>{"0.10.0", "0.9.0", "B", "a", "b", "c-link"}));
}

TEST(Progress, ReportsBytesAsTheyArrive) {
  HttpServer server;
  server.route("/f", HttpReply{.filler = 3 << 20});
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
  bool done = false;
  http::Options options;
  options.progress = [&](std::uint64_t so_far, std::uint64_t total, bool end) {
    // The closing call only sets the flag. It may repeat the last count, which would break the
    // check for strictly rising values below.
    if (end) done = true;
    else seen.push_back({so_far, total});
  };
  std::uint64_t stored = 0;
  // Unlike a Result, what http::get returns is true on failure. The cap of 10 MiB is well above
  // the 3 MiB served, so it plays no part here.
  auto failure = http::get(server.base() + "/f", 10 << 20, [&](std::string_view b) -> Status {
    stored += b.size();
    return {};
  }, options);
  ASSERT_FALSE(failure) << failure->text;
  EXPECT_TRUE(done);
  // With fewer than two reports the loop below would compare nothing and pass.
  ASSERT_GT(seen.size(), 1u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i].first, seen[i - 1].first);
  EXPECT_EQ(seen.back(), std::make_pair(std::uint64_t{3 << 20}, std::uint64_t{3 << 20}));
  EXPECT_EQ(stored, 3u << 20);
}

TEST(Progress, MeterDrawsOneLineAndEndsIt) {
  std::FILE* f = std::tmpfile();
  // Both durations are zero so that each update is drawn at once and the text does not depend on
  // timing.
  progress::Meter meter(f, std::chrono::milliseconds(0), std::chrono::milliseconds(0));
  meter.update(10, 100, false);
  meter.update(100, 100, false);
  meter.update(100, 100, true);
  progress::Meter unknown(f, std::chrono::milliseconds(0), std::chrono::milliseconds(0));
  // A total of 0 means that the size is not known, and the "of N" part is left out.
  unknown.update(5, 0, false);
  unknown.update(5, 0, true);
  // A quick download shows nothing at all.
  progress::Meter quick(f, std::chrono::hours(1), std::chrono::milliseconds(0));
  quick.update(1, 2, false);
  quick.update(2, 2, true);
  // A stream must be repositioned between writing and reading, and the text is read back from its
  // start.
  std::rewind(f);
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  // Each drawing starts with a carriage return and so covers the one before it; the newline comes
  // only with the closing update.
  EXPECT_EQ(text,
            "\r[pomki] downloaded 10 of 100 bytes\r[pomki] downloaded 100 of 100 bytes"
            "\r[pomki] downloaded 100 of 100 bytes\n"
            "\r[pomki] downloaded 5 bytes\r[pomki] downloaded 5 bytes\n");
}

TEST(Progress, OnlyWhenStandardErrorIsATerminal) {
  // A copy of the real stderr, needed because dup2 below closes what the descriptor referred to.
  const int saved = dup(STDERR_FILENO);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  dup2(pipe_fds[1], STDERR_FILENO);
  // for_stderr looks at the descriptor when it is called and gives an empty callback if it is not
  // a terminal. The answers are kept as bools and checked once stderr is back.
  const bool on_pipe = static_cast<bool>(progress::for_stderr());
  int master = -1, slave = -1;
  // The slave side of a pseudo-terminal counts as a terminal, so the test also works where none is
  // attached.
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  dup2(slave, STDERR_FILENO);
  const bool on_terminal = static_cast<bool>(progress::for_stderr());
  const bool in_options = static_cast<bool>(templates::download_options().progress);
  dup2(saved, STDERR_FILENO);
  for (int fd : {saved, pipe_fds[0], pipe_fds[1], master, slave}) close(fd);
  EXPECT_FALSE(on_pipe);
  EXPECT_TRUE(on_terminal);
  EXPECT_TRUE(in_options);
}

}  // namespace

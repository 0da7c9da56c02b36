// `pomki templates list` and `pomki templates clear` as a user runs them, with
// the per-user cache folder pointed at a temporary one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::ProcessOptions;
using testing_support::run_pomki;
using testing_support::TempDir;

namespace {

// A cache location of its own for one test. templates() only works out the path where the command
// should look and creates nothing, so each test decides whether the folder is missing, empty,
// filled or not a folder at all. It must stay in step with the XDG_CACHE_HOME set in options(), to
// which the command adds pomki/templates.
struct Cache {
  TempDir tmp;
  fs::path templates() const { return tmp.path() / "cache" / "pomki" / "templates"; }
  ProcessOptions options() const {
    ProcessOptions o;
    o.env["NO_COLOR"] = "1";
    o.env["DISPLAY"] = std::nullopt;
    // This has to be an absolute path: a relative one is ignored in favour of HOME, as a test
    // below shows.
    o.env["XDG_CACHE_HOME"] = (tmp.path() / "cache").string();
    o.cwd = tmp.path();
    return o;
  }
};

TEST(TemplatesCommand, ListWithoutCacheFolder) {
  Cache c;
  auto r = run_pomki({"templates", "list"}, c.options());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[pomki] no templates cached at " + c.templates().string() + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(c.templates())) << "listing creates nothing";
}

TEST(TemplatesCommand, ListEmptyCacheFolder) {
  Cache c;
  // An existing but empty folder gets the summary line with zeros, not the "no templates cached"
  // message of a missing one.
  fs::create_directories(c.templates());
  auto r = run_pomki({"templates", "list"}, c.options());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[pomki] 0 cached, 0 bytes total at " + c.templates().string() + "\n");
}

TEST(TemplatesCommand, ListShowsVersionsTargetsAndSizes) {
  Cache c;
  const fs::path t = c.templates();
  // write() takes paths relative to the temporary folder, so the absolute cache path is turned
  // back into one.
  c.tmp.write(fs::relative(t / "0.6.1/web/dist/pomki.wasm", c.tmp.path()).string(), std::string(1000, 'w'));
  c.tmp.write(fs::relative(t / "0.6.1/web/dist/pomki.js", c.tmp.path()).string(), std::string(234, 'j'));
  // Files count at any depth below a target, here two folders down; the two web files above add up
  // to 1000 + 234 = 1234 bytes.
  c.tmp.write(fs::relative(t / "0.6.1/linux/a/b/pomki", c.tmp.path()).string(), std::string(4567890, 'x'));
  c.tmp.write(fs::relative(t / "0.10.0/windows/pomki.exe", c.tmp.path()).string(), "MZ");
  // A plain file beside the target folders is neither listed nor counted: 2 + 4567890 + 1234 gives
  // the whole total of 4569126.
  c.tmp.write(fs::relative(t / "0.6.1/stray-file", c.tmp.path()).string(), "not a target");
  auto r = run_pomki({"templates", "list"}, c.options());
  EXPECT_EQ(r.status, 0) << r.err;
  // Versions are ordered as text, not as numbers: 0.10.0 comes before 0.6.1 because '1' sorts
  // before '6'. Within a version the targets go by name.
  EXPECT_EQ(r.out,
            "0.10.0               windows             2 bytes\n"
            "0.6.1                linux         4567890 bytes\n"
            "0.6.1                web              1234 bytes\n"
            "[pomki] 3 cached, 4569126 bytes total at " + t.string() + "\n");
}

TEST(TemplatesCommand, ADanglingLinkIsListedAsBrokenAndTheRestListed) {
  Cache c;
  const fs::path t = c.templates();
  c.tmp.write(fs::relative(t / "0.6.1/linux/pomki", c.tmp.path()).string(), std::string(100, 'x'));
  c.tmp.write(fs::relative(t / "0.6.1/windows/pomki.exe", c.tmp.path()).string(), "MZ");
  c.tmp.write(fs::relative(t / "0.6.1/web/pomki.js", c.tmp.path()).string(), "js");
  const fs::path dangling = t / "0.6.1/web/pomki.wasm";
  // The link's target is never created. One such link makes the whole web target count as 0 bytes,
  // even though pomki.js holds 2, so the total is 100 + 0 + 2 = 102.
  fs::create_symlink(c.tmp.path() / "gone", dangling);
  auto r = run_pomki({"templates", "list"}, c.options());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "0.6.1                linux             100 bytes\n"
            "0.6.1                web                 0 bytes\n"
            "0.6.1                windows             2 bytes\n"
            "[pomki] 3 cached, 102 bytes total at " + t.string() + "\n");
  // The warning goes to the error stream alone, so the listing stays complete and the exit status
  // stays 0.
  EXPECT_EQ(r.err, "[pomki] template 0.6.1/web is broken, listed as 0 bytes: stat " + dangling.string() +
                       ": No such file or directory\n");
}

TEST(TemplatesCommand, ClearTwice) {
  Cache c;
  c.tmp.write(fs::relative(c.templates() / "0.6.1/linux/pomki", c.tmp.path()).string(), "x");
  auto first = run_pomki({"templates", "clear"}, c.options());
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "[pomki] cleared " + c.templates().string() + "\n");
  EXPECT_FALSE(fs::exists(c.templates()));
  EXPECT_TRUE(fs::exists(c.templates().parent_path())) << "only the templates folder goes";
  // Clearing what is already gone is a success with a message of its own, not an error.
  auto second = run_pomki({"templates", "clear"}, c.options());
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "[pomki] nothing to clear at " + c.templates().string() + "\n");
}

TEST(TemplatesCommand, RelativeXdgCacheHomeFallsBackToHome) {
  Cache c;
  ProcessOptions o = c.options();
  o.env["XDG_CACHE_HOME"] = "relative/cache";
  // HOME points into the temporary folder too, so the fallback never looks at the real user's
  // cache.
  o.env["HOME"] = (c.tmp.path() / "home").string();
  auto r = run_pomki({"templates", "list"}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[pomki] no templates cached at " + (c.tmp.path() / "home/.cache/pomki/templates").string() + "\n");
}

TEST(TemplatesCommand, UnreadableCacheFailsWithExitOne) {
  Cache c;
  // A file in the folder's place exists but cannot be listed, which is an error where a missing
  // folder is not. Unlike taking away read permission, this fails for root as well.
  c.tmp.write(fs::relative(c.templates(), c.tmp.path()).string(), "a file where the folder should be");
  auto r = run_pomki({"templates", "list"}, c.options());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "[pomki] read_dir " + c.templates().string() + ": Not a directory\n");
}

}  // namespace

// Games packed as a .pomki file or fused onto the executable, run as a user would.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/display.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const std::string TESTPACK = std::string(POMKI_TEST_TOOLS) + "/pomki_testpack";
const char* MARKER = "played from bundle after 3 frames";

// Packs the fixture game into dir/<name>; the game runs in dir, away from its
// sources, so only the bundle can carry it.
void pack(const TempDir& dir, const std::string& name) {
  auto r = run_process({TESTPACK, "bundle", fixture_path("bundle/game").string(), (dir.path() / name).string()});
  // ASSERT_EQ leaves only this helper when it fails; the calling test still runs on and fails
  // again at its own checks.
  ASSERT_EQ(r.status, 0) << r.err;
}

TEST(BundleRun, RunPlaysAPomkiFileWhateverTheExtensionCase) {
  TempDir dir;
  for (const char* name : {"game.pomki", "GAME.POMKI"}) {
    pack(dir, name);
    // Removes the marker of the round before, so each name has to produce its own.
    fs::remove(dir.path() / "out.txt");
    auto r = run_pomki({"run", name}, game_options(dir));
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(read_file(dir.path() / "out.txt"), MARKER) << name;
  }
}

TEST(BundleRun, DamagedPomkiFileIsReportedAndNoWindowOpens) {
  TempDir dir;
  // The first file has the PNG signature where a bundle's should be; the second breaks off after
  // five bytes. They must fail with different messages, one for the wrong kind of file and one for
  // a file that ends too early.
  dir.write("bad.pomki", "\x89PNG\r\n\x1a\n");
  dir.write("short.pomki", "POMKI");
  ProcessOptions o;
  o.cwd = dir.path();
  o.env["NO_COLOR"] = "1";
  auto bad = run_pomki({"run", "bad.pomki"}, o);
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "[pomki] loading bundle from bad.pomki: not a pomki bundle\n");
  auto cut = run_pomki({"run", "short.pomki"}, o);
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, "[pomki] loading bundle from short.pomki: failed to fill whole buffer\n");
}

TEST(BundleRun, FusedExecutablePlaysItsGameWhateverTheArguments) {
  TempDir dir;
  pack(dir, "game.pomki");
  const std::string exe = (dir.path() / "snake").string();
  auto f = run_process({TESTPACK, "fuse", POMKI_EXE, (dir.path() / "game.pomki").string(), exe});
  ASSERT_EQ(f.status, 0) << f.err;
  // The plain tool would answer `--help` and `export` itself. Here the game has to play with
  // either, and no usage text may appear.
  for (std::vector<std::string> argv : {std::vector<std::string>{exe}, {exe, "--help"}, {exe, "export", "--target", "web"}}) {
    fs::remove(dir.path() / "out.txt");
    auto r = run_process(argv, game_options(dir));
    EXPECT_EQ(r.status, 0) << argv.back() << ": " << r.err;
    EXPECT_EQ(read_file(dir.path() / "out.txt"), MARKER) << argv.back();
    EXPECT_EQ(r.out.find("Usage"), std::string::npos) << r.out;
  }
}

TEST(BundleRun, FusedExecutableWithADamagedBundleIsThePlainTool) {
  TempDir dir;
  // Version 2 inside an otherwise well-formed trailer.
  const std::string bad = std::string("POMKIBND\x02\0\0\0\0\0\0\0", 16);
  dir.write("bad.pomki", bad);
  const std::string exe = (dir.path() / "broken").string();
  fs::copy_file(POMKI_EXE, exe);
  {
    // The tail is the 16 bundle bytes, their length as eight little-endian bytes (0x10 is 16) and
    // an eight-byte marker, 32 bytes in all. The length is right, so only the bundle's content is
    // at fault.
    std::string tail = bad + std::string("\x10\0\0\0\0\0\0\0", 8) + "POMKIEXE";
    // Append mode leaves the copied executable's own bytes as they are and puts the tail at the
    // very end.
    FILE* fp = fopen(exe.c_str(), "ab");
    ASSERT_NE(fp, nullptr);
    fwrite(tail.data(), 1, tail.size(), fp);
    fclose(fp);
  }
  auto r = run_process({exe, "--version"}, game_options(dir));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0.6.1"), std::string::npos) << r.out;
  // The version output shows that the tool answered; the absent marker file shows that no game
  // played.
  EXPECT_FALSE(fs::exists(dir.path() / "out.txt"));
}

}  // namespace

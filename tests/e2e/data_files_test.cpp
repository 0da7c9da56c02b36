// A game's data/ files as a player meets them: read by the game from its
// folder, from the bundle `pomki export` writes, and followed by `pomki dev`.
// The fixture game checks the content itself (its exit status) and reports
// the texts of the reads it must refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

fs::path copy_game(const TempDir& dir) {
  const fs::path to = dir.path() / "datagame";
  fs::copy(fixture_path("data/game"), to, fs::copy_options::recursive);
  return to;
}

ProcessOptions options(const TempDir& dir, const fs::path& cwd) {
  ProcessOptions o = game_options(dir);
  o.cwd = cwd;
  o.env["NO_COLOR"] = "1";
  return o;
}

// What the game notes in every mode: the listing leaves the dot file out, and
// every path that is not a file under data/ is refused with its reason.
const std::string kSeen =
    "listed: data/deep/notes.txt data/levels.json\n"
    "../main.lua -> pomki.read_file: \"../main.lua\" is not a file under data/ (write it as \"data/NAME\")\n"
    "data/../main.lua -> pomki.read_file: \"data/../main.lua\" is not a file under data/ (write it as \"data/NAME\")\n"
    "/etc/hostname -> pomki.read_file: \"/etc/hostname\" is not a file under data/ (write it as \"data/NAME\")\n"
    "data\\levels.json -> pomki.read_file: \"data\\levels.json\" is not a file under data/ (write it as \"data/NAME\")\n"
    "main.lua -> pomki.read_file: \"main.lua\" is not a file under data/ (write it as \"data/NAME\")\n"
    "data/missing.json -> pomki.read_file: no file \"data/missing.json\" in the project\n"
    "data/deep -> pomki.read_file: no file \"data/deep\" in the project\n"
    "data/.secret -> pomki.read_file: \"data/.secret\" is not shipped with the game (names starting with \".\" are "
    "left out)\n";

TEST(DataFiles, AGameReadsItsDataFromItsFolderAndFromItsExportedBundle) {
  TempDir dir;
  const fs::path game = copy_game(dir);

  auto folder = run_pomki({"run", "."}, options(dir, game));
  EXPECT_EQ(folder.status, 0) << folder.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"), kSeen) << folder.err;

  auto exported = run_pomki({"export", ".", "--target", "bundle"}, options(dir, game));
  ASSERT_EQ(exported.status, 0) << exported.err;
  fs::path pomki_file;
  for (const auto& e : fs::directory_iterator(game))
    if (e.path().extension() == ".pomki") pomki_file = e.path();
  ASSERT_FALSE(pomki_file.empty()) << exported.out;
  // The bundle runs far from the folder, which goes away: only the bundle carries the data.
  fs::rename(pomki_file, dir.path() / "datagame.pomki");
  fs::remove_all(game);
  fs::remove(dir.path() / "out.txt");
  auto bundled = run_pomki({"run", "datagame.pomki"}, options(dir, dir.path()));
  EXPECT_EQ(bundled.status, 0) << bundled.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"), kSeen) << bundled.err;
}

TEST(DataFiles, DevResetsTheGameWhenADataFileIsSavedSoInitReadsTheNewOne) {
  TempDir dir;
  const fs::path game = copy_game(dir);
  auto r = run_pomki({"dev", "."}, options(dir, game));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_file(dir.path() / "out.txt"),
            kSeen + "after edit: inits=2 level=cave frames>3=true\n")
      << r.out << r.err;
  EXPECT_NE(r.out.find("[pomki] reloaded data/levels.json\n[pomki] reset\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("& required dependents"), std::string::npos) << "the scripts did not change: " << r.out;
}

}  // namespace

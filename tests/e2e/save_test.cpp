// Save data through the real executable: a game saves in one run and loads in the next.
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

class SaveGame : public ::testing::Test {
 protected:
  SaveGame() { dir.write("Save Keeper/main.lua", read_fixture("save/main.lua")); }

  ProcessResult run_step(const char* step) {
    ProcessOptions o = game_options(dir);
    o.env["POMKI_TEST_STEP"] = step;
    o.env["XDG_DATA_HOME"] = (dir.path() / "data").string();
    o.timeout = std::chrono::seconds(30);
    return run_pomki({"run", "Save Keeper"}, o);
  }
  std::string out() const { return read_file(dir.path() / "out.txt"); }
  // The game has no configured id, so its directory comes from the project's name.
  fs::path save_file() const { return dir.path() / "data" / "com.pomkiengine.save-keeper" / "save.json"; }

  TempDir dir;
};

TEST_F(SaveGame, SavesInOneRunAndLoadsInTheNext) {
  auto first = run_step("first");
  ASSERT_EQ(first.status, 0) << out() << "\n" << first.err;
  EXPECT_EQ(out(), "nil|deserialize error: unsupported value type `function`");
  EXPECT_EQ(read_file(save_file()),
            "{\n  \"items\": {},\n  \"name\": \"ann\",\n  \"ratio\": 2.0,\n  \"score\": 3,\n"
            "  \"seq\": [\n    1,\n    2\n  ],\n  \"x\": null\n}");
  EXPECT_FALSE(fs::exists(save_file().parent_path() / "save.json.tmp"));

  auto second = run_step("second");
  ASSERT_EQ(second.status, 0) << out() << "\n" << second.err;
  EXPECT_EQ(out(), "ann|integer|float|2|nil|userdata");
  // The loaded array, emptied, is still written as an array; the empty object as an object.
  const std::string again = read_file(save_file());
  EXPECT_NE(again.find("\"seq\": []"), std::string::npos) << again;
  EXPECT_NE(again.find("\"items\": {}"), std::string::npos) << again;
}

TEST_F(SaveGame, ADamagedSaveFileRaisesAParseError) {
  fs::create_directories(save_file().parent_path());
  dir.write(fs::relative(save_file(), dir.path()).string(), "{\n  \"name\": \"ann\",\n}");
  auto r = run_step("broken");
  ASSERT_EQ(r.status, 0) << out() << "\n" << r.err;
  EXPECT_EQ(out().rfind("load: parse: ", 0), 0u) << out();
  EXPECT_NE(out().find("line 3, column 1"), std::string::npos) << out();
}

}  // namespace

namespace {

// A game that counts its runs in its save data and checks its window title.
constexpr const char* kCounter =
    "local frames = 0\n"
    "function _update()\n"
    "  frames += 1\n"
    "  if frames < 10 then return end\n"
    "  local data = pomki.load() or { runs = 0 }\n"
    "  data.runs += 1\n"
    "  pomki.save(data)\n"
    "  local titled = os.execute(\"xdotool search --name '^clicker$' >/dev/null 2>&1\")\n"
    "  local f = assert(io.open(os.getenv('POMKI_TEST_OUT'), 'w'))\n"
    "  f:write(data.runs, ' ', tostring(titled))\n"
    "  f:close()\n"
    "  os.exit(0)\n"
    "end\n";

TEST(SaveIdentity, StartingFromInsideOrOutsideTheFolderSharesOneSaveFile) {
  TempDir dir;
  dir.write("clicker/main.lua", kCounter);
  const fs::path data = dir.path() / "data";
  struct Way {
    const char* cwd;
    std::vector<std::string> args;
  } ways[] = {
      {"", {"run", "clicker"}},
      {"clicker", {"run"}},
      {"clicker", {"run", "."}},
      {"clicker", {"dev", "../clicker"}},
  };
  int runs = 0;
  for (const auto& way : ways) {
    ProcessOptions o = game_options(dir);
    o.cwd = dir.path() / way.cwd;
    o.env["XDG_DATA_HOME"] = data.string();
    o.timeout = std::chrono::seconds(30);
    auto r = run_pomki(way.args, o);
    ASSERT_EQ(r.status, 0) << way.cwd << ": " << r.err;
    ++runs;
    EXPECT_EQ(read_file(dir.path() / "out.txt"), std::to_string(runs) + " true") << way.cwd;
  }
  // One folder for the game's id, none shared by games without a name.
  std::vector<std::string> ids;
  for (const auto& entry : fs::directory_iterator(data)) ids.push_back(entry.path().filename().string());
  EXPECT_EQ(ids, std::vector<std::string>{"com.pomkiengine.clicker"});
}

}  // namespace

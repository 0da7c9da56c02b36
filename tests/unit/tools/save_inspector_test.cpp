/*
 * Checks the save inspector on project folders and save files on disk: finding a game's save
 * through the id its Lua _config returns, showing it, clearing it and opening its folder.
 * State::create loads the project and reads the save, and the actions then work on that state and
 * return a toast text or nothing. Clearing and opening can take several calls, so the time is
 * passed in as a number and the tests never wait. XDG_DATA_HOME points into the temporary folder,
 * which keeps the user's own saves out of reach.
 */
#include "tools/save_inspector.hpp"

#include <gtest/gtest.h>
#include <raylib.h>

#include <filesystem>
#include <string>

#include "input_helpers.hpp"
#include "project/save.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using tools_test::pressed;

namespace {

// A project folder and a private per-user data root.
struct World {
  // Must stay above `data`: members are initialised in order of declaration, and the variable's
  // value is built from this path.
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", (dir.path() / "data").string()};

  // Overwrites the script of an earlier call, so a loop can try several projects in one World. It
  // returns the folder, not the script.
  std::string project(const std::string& main_lua) const {
    dir.write("game/main.lua", main_lua);
    return (dir.path() / "game").string();
  }
  // The path where a save is expected: the data root, then the id, then save.json.
  fs::path save_file(const std::string& id) const { return dir.path() / "data" / id / "save.json"; }
};

const char* kWithId = "function _config() return { game_id = 'com.example.inspect' } end\n";

TEST(SaveInspector, ReadsTheSaveOfTheDeclaredGameId) {
  World w;
  const auto path = w.project(kWithId);
  // Written before create, which reads the save at once.
  w.dir.write("data/com.example.inspect/save.json", "{\r\n  \"score\": 3\r\n}");
  auto st = save_inspector::State::create(path);
  ASSERT_TRUE(st.game_id);
  EXPECT_EQ(st.game_id->str(), "com.example.inspect");
  EXPECT_EQ(st.save_path, w.save_file("com.example.inspect"));
  // The contents keep their bytes, CRLF included; only split_lines takes the line ends off.
  EXPECT_EQ(st.contents, "{\r\n  \"score\": 3\r\n}");
  EXPECT_EQ(st.error, std::nullopt);
  EXPECT_EQ(save_inspector::split_lines(*st.contents), (std::vector<std::string>{"{", "  \"score\": 3", "}"}));
}

TEST(SaveInspector, WithoutAnIdThereIsNothingToReadAndRefreshStillAnswers) {
  World w;
  // No _config at all, an id with an empty part between its dots, and a _config that is not a
  // function: all three count as having no id, not as errors.
  for (const char* main : {"x = 1\n", "function _config() return { game_id = 'a..b' } end\n", "_config = 5\n"}) {
    auto st = save_inspector::State::create(w.project(main));
    EXPECT_FALSE(st.game_id) << main;
    EXPECT_FALSE(st.save_path) << main;
    EXPECT_EQ(st.error, std::nullopt) << main;
    // Fails the test if it is called, since without a save path F has nothing to open.
    const save_inspector::Opener never = [](const fs::path&) -> Result<save_inspector::Opening> {
      ADD_FAILURE();
      return Error::message("unused");
    };
    EXPECT_EQ(save_inspector::handle_input(pressed({KEY_R}), st, never), "Refreshed.");
    EXPECT_EQ(save_inspector::handle_input(pressed({KEY_F}), st, never), std::nullopt);
  }
}

TEST(SaveInspector, ProblemsOfTheProjectLandInTheError) {
  World w;
  struct Case {
    std::string main;
    std::string starts;
  };
  // Unlike a missing or malformed id, these are reported: _config raises an error, returns nil or
  // gives a table as the id, or the script doesn't parse.
  const Case cases[] = {
      {"function _config() error('boom') end\n", "_config: "},
      {"function _config() return nil end\n", "_config: error converting Lua nil to table"},
      {"function _config() return { game_id = {} } end\n", "_config.game_id: error converting Lua table to string"},
      {"this is not lua\n", "load_script: syntax error"},
  };
  for (const auto& c : cases) {
    auto st = save_inspector::State::create(w.project(c.main));
    ASSERT_TRUE(st.error) << c.main;
    EXPECT_EQ(st.error->rfind(c.starts, 0), 0u) << *st.error;
    EXPECT_FALSE(st.game_id);
  }
  auto missing = save_inspector::State::create((w.dir.path() / "nowhere").string());
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->rfind("resolve_script_path: script not found: '", 0), 0u) << *missing.error;
}

TEST(SaveInspector, RefreshSeesANewSaveAndClearDeletesIt) {
  World w;
  auto st = save_inspector::State::create(w.project(kWithId));
  EXPECT_EQ(st.contents, std::nullopt);
  // This click must not arm the confirmation, or the one at 10 would not be the first question.
  EXPECT_EQ(save_inspector::clear_action(st, 0), std::nullopt);  // nothing to clear, nothing asked

  const game_id::GameId id = *game_id::GameId::try_from_explicit("com.example.inspect");
  // Saves through the project's save code instead of a hand-written path, so the test also shows
  // that both agree on where the file lies.
  ASSERT_TRUE(save::write_save(id, "[1]"));
  EXPECT_EQ(save_inspector::refresh_action(st), "Refreshed.");
  EXPECT_EQ(st.contents, "[1]");
  EXPECT_EQ(save_inspector::clear_action(st, 10), "Click Clear again to delete save.json");
  // Two seconds after the question, so within the limit of three.
  EXPECT_EQ(save_inspector::clear_action(st, 12), "Save cleared.");
  EXPECT_EQ(st.contents, std::nullopt);
  EXPECT_FALSE(fs::exists(w.save_file("com.example.inspect")));
}

TEST(SaveInspector, ClearAsksOnceAndDeletesOnlyOnASecondClickWithinThreeSeconds) {
  World w;
  w.dir.write("data/com.example.inspect/save.json", "[1]");
  auto st = save_inspector::State::create(w.project(kWithId));
  ASSERT_EQ(st.contents, "[1]");
  EXPECT_EQ(save_inspector::clear_action(st, 100), "Click Clear again to delete save.json");
  EXPECT_TRUE(fs::exists(w.save_file("com.example.inspect")));
  // Too late: the click asks again, and the next one in time deletes.
  EXPECT_EQ(save_inspector::clear_action(st, 103.5), "Click Clear again to delete save.json");
  EXPECT_TRUE(fs::exists(w.save_file("com.example.inspect")));
  // Exactly 3 seconds after 103.5, which still counts as in time.
  EXPECT_EQ(save_inspector::clear_action(st, 106.5), "Save cleared.");
  EXPECT_FALSE(fs::exists(w.save_file("com.example.inspect")));
  // A new save asks afresh.
  w.dir.write("data/com.example.inspect/save.json", "[2]");
  st.refresh();
  // The deletion used up the confirmation. Half a second later, a click on the new save has to ask
  // first.
  EXPECT_EQ(save_inspector::clear_action(st, 107), "Click Clear again to delete save.json");
  EXPECT_TRUE(fs::exists(w.save_file("com.example.inspect")));
}

TEST(SaveInspector, AnUnreadableSaveIsAnErrorThatKeepsTheLastText) {
  World w;
  auto st = save_inspector::State::create(w.project(kWithId));
  st.contents = "old";
  // The path exists but can't be read as a file, which gives a read error. A save that doesn't
  // exist gives none.
  fs::create_directories(w.save_file("com.example.inspect"));  // a directory where the file should be
  st.refresh();
  ASSERT_TRUE(st.error);
  EXPECT_EQ(st.error->rfind("read: ", 0), 0u) << *st.error;
  EXPECT_EQ(st.contents, "old");
}

TEST(SaveInspector, FOpensTheSaveFolderAndReportsAFailure) {
  World w;
  auto st = save_inspector::State::create(w.project(kWithId));
  fs::path asked;
  // An opener starts the job and returns an Opening to be polled. The poll gives nothing while the
  // job runs and a Status once it has ended; this one has succeeded at the first poll.
  const save_inspector::Opener ok = [&](const fs::path& p) -> Result<save_inspector::Opening> {
    asked = p;
    return save_inspector::Opening([] { return std::optional<Status>(Status{}); });
  };
  EXPECT_EQ(save_inspector::handle_input(pressed({KEY_F}), st, ok), "Opened in file manager.");
  // The opener is given the path of the save file itself, not of its folder.
  EXPECT_EQ(asked, w.save_file("com.example.inspect"));
  // Fails before there is anything to poll, so the toast comes from open_action directly.
  const save_inspector::Opener broken = [](const fs::path&) -> Result<save_inspector::Opening> {
    return Error::message("no opener");
  };
  EXPECT_EQ(save_inspector::open_action(st, broken, 0), "Open failed: no opener");
}

// An opener that runs until `ends`, then gives `outcome`.
save_inspector::Opener opener_ending(const double& clock, double ends, Status outcome) {
  // The clock is captured by reference, so a test moves the opener along by changing its own
  // variable, which must outlive the Opening. The end and the outcome are copied.
  return [&clock, ends, outcome](const fs::path&) -> Result<save_inspector::Opening> {
    return save_inspector::Opening([&clock, ends, outcome]() -> std::optional<Status> {
      // At the end time itself the opener has finished: with `ends` at 10.5 it still runs at 10.4
      // and is done at 10.5.
      if (clock < ends) return std::nullopt;
      return outcome;
    });
  };
}

TEST(SaveInspector, OpeningIsReportedOnlyOnceTheOpenerSucceededOrFailed) {
  World w;
  auto st = save_inspector::State::create(w.project(kWithId));
  double clock = 10;
  // It fails after half a second: no toast until then, and the failure after.
  EXPECT_EQ(save_inspector::open_action(st, opener_ending(clock, 10.5, Error::message("xdg-open exited with status 3")),
                                        clock),
            std::nullopt);
  clock = 10.4;
  EXPECT_EQ(save_inspector::follow_open(st, clock), std::nullopt);
  clock = 10.5;
  EXPECT_EQ(save_inspector::follow_open(st, clock), "Open failed: xdg-open exited with status 3");
  EXPECT_EQ(save_inspector::follow_open(st, clock), std::nullopt);  // told once

  // One that is still running after the grace time is showing the folder itself.
  EXPECT_EQ(save_inspector::open_action(st, opener_ending(clock, 100, Status{}), clock), std::nullopt);
  // Just short of the grace time. The opener would run until 100, so the success toast that
  // follows can only come from the grace time running out.
  clock += save_inspector::kOpenerGraceSeconds - 0.1;
  EXPECT_EQ(save_inspector::follow_open(st, clock), std::nullopt);
  clock += 0.1;
  EXPECT_EQ(save_inspector::follow_open(st, clock), "Opened in file manager.");
  EXPECT_EQ(save_inspector::follow_open(st, clock), std::nullopt);
}

TEST(SaveInspector, LinesAreSplitAsWritten) {
  using V = std::vector<std::string>;
  // An empty text has no lines, not one empty line.
  EXPECT_EQ(save_inspector::split_lines(""), V{});
  // A final newline ends the last line and doesn't begin another.
  EXPECT_EQ(save_inspector::split_lines("a\n"), V{"a"});
  EXPECT_EQ(save_inspector::split_lines("a\n\nb"), (V{"a", "", "b"}));
  // A carriage return is dropped only in front of a newline, so the one at the end stays in the
  // text.
  EXPECT_EQ(save_inspector::split_lines("a\r\nb\r"), (V{"a", "b\r"}));
  // The second argument limits the number of lines returned.
  EXPECT_EQ(save_inspector::split_lines("a\nb\nc", 2), (V{"a", "b"}));
  for (const char* text : {"", "a", "a\n", "a\n\nb", "a\r\nb\r", "\n\n"})
    EXPECT_EQ(save_inspector::count_lines(text), save_inspector::split_lines(text).size()) << text;
}

TEST(SaveInspector, AHundredLineSaveListsWhatFitsAndCountsTheRest) {
  // The default layout: a save path, no error, so the panel starts at 236.
  const float y = 180 + 56, h = 676 - y - 16;
  // The panel is 676 - 236 - 16 = 424 pixels high, which holds 17 lines and leaves 83 of the 100
  // clipped.
  const auto fit = save_inspector::fit_lines(100, y, h);
  EXPECT_EQ(fit.shown, 17);
  EXPECT_EQ(fit.clipped, 100 - 17);
  const auto few = save_inspector::fit_lines(5, y, h);
  EXPECT_EQ(few.shown, 5);
  EXPECT_EQ(few.clipped, 0);
}

}  // namespace

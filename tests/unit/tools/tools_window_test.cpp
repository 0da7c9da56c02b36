/*
 * Checks the parts of the tools window that need no open window: turning a path into a project,
 * picking a tab by number key, and letting a toast run out. Each is a function called directly,
 * with files in a temporary folder, a scripted key frame or a frame time as its input.
 */
#include "tools/tools_window.hpp"

#include <gtest/gtest.h>
#include <raylib.h>

#include "input_helpers.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

TEST(ToolsWindow, APathNamesItsProject) {
  TempDir dir;
  dir.write("game/main.lua", "");
  dir.write("solo/level.lua", "");
  dir.write("empty/readme.txt", "");
  const fs::path root = dir.path();

  // A folder stands for the main.lua inside it.
  auto game = tools::resolve_project((root / "game").string());
  ASSERT_TRUE(game);
  EXPECT_EQ(game->dir, root / "game");
  EXPECT_EQ(game->script, root / "game" / "main.lua");

  auto file = tools::resolve_project((root / "solo" / "level.lua").string());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->dir, root / "solo");
  EXPECT_EQ(file->script, root / "solo" / "level.lua");

  // There is no file named "level", so the name is tried again with .lua added.
  auto sibling = tools::resolve_project((root / "solo" / "level").string());
  ASSERT_TRUE(sibling);
  EXPECT_EQ(sibling->script, root / "solo" / "level.lua");

  auto empty = tools::resolve_project((root / "empty").string());  // a folder is a project even without main.lua
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->dir, root / "empty");

  EXPECT_FALSE(tools::resolve_project((root / "missing").string()));
}

TEST(ToolsWindow, NumberKeysPickTabs) {
  EXPECT_EQ(tools::tab_for_keys(tools_test::pressed({KEY_ONE})), tools::Tab::Jukebox);
  EXPECT_EQ(tools::tab_for_keys(tools_test::pressed({KEY_TWO})), tools::Tab::TilePicker);
  EXPECT_EQ(tools::tab_for_keys(tools_test::pressed({KEY_THREE})), tools::Tab::SaveInspector);
  EXPECT_EQ(tools::tab_for_keys(tools_test::pressed({KEY_FOUR})), tools::Tab::ColorPalette);
  EXPECT_EQ(tools::tab_for_keys(tools_test::pressed({KEY_FIVE})), tools::Tab::Map);
  // Only the keys 1 to 5 have a tab.
  EXPECT_EQ(tools::tab_for_keys(tools_test::pressed({KEY_SIX, KEY_ZERO})), std::nullopt);
  EXPECT_EQ(tools::tab_for_keys(tools_test::held({KEY_ONE}, 0.1f)), std::nullopt);  // held, not pressed
}

TEST(ToolsWindow, AToastLivesTwoAndAHalfSeconds) {
  std::optional<tools::Toast> toast = tools::Toast{"copied", tools::kToastSeconds};
  // 149 frames of 1/60 second make about 2.48 seconds, just under the limit.
  for (int frame = 0; frame < 149; ++frame) tools::tick(toast, 1.0f / 60);
  EXPECT_TRUE(toast);
  // Frame 150 falls on 2.5 seconds, where float rounding may leave a tiny rest. Checking after
  // frame 151 doesn't depend on that.
  tools::tick(toast, 1.0f / 60);
  tools::tick(toast, 1.0f / 60);
  EXPECT_FALSE(toast);
  tools::tick(toast, 1.0f / 60);  // nothing to count down
  EXPECT_FALSE(toast);
}

}  // namespace

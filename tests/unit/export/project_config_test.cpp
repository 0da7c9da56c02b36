/*
 * Checks that reading a project's settings for export runs main.lua with its sibling modules and
 * the engine tables at hand, and that a broken or absent script quietly yields a config without a
 * name.
 */
#include "export/project_config.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace {

TEST(ConfigForExport, ReadsTheProjectInAFreshState) {
  testing_support::TempDir dir;
  dir.write("settings.lua", "return {w = 480}");
  dir.write("main.lua",
            "local s = require('settings')\n"
            "local w, h = pomki.measure_text('abc')\n"
            "assert(pomki.IS_DEV == false and w == 0)\n"
            "assert(gfx.COLOR_RED == 8 and input.KEY_A == 65 and input.BTN1 == 5)\n"
            "function _config() return {name = 'Exported', game_width = s.w, game_height = pomki.GAME_H} end");
  config::Config c = exporter::read_project_config(dir.path() / "main.lua");
  EXPECT_EQ(c.name, "Exported");
  EXPECT_EQ(c.game_width, 480.0f);
  EXPECT_EQ(c.game_height, 180.0f);

  // Lua compiles the whole chunk before it runs any of it, so the syntax error on the second line
  // keeps the valid _config above it from being defined.
  dir.write("main.lua", "function _config() return {name = 'never'} end\nx = = 1");
  ::testing::internal::CaptureStderr();
  config::Config broken = exporter::read_project_config(dir.path() / "main.lua");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(broken.name);
  EXPECT_FALSE(exporter::read_project_config(dir.path() / "absent.lua").name);
}

}  // namespace

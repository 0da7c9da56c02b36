/*
 * Checks that a path typed by a user resolves to an entry script or to an exact error message,
 * using real files in a temporary directory.
 */
#include <gtest/gtest.h>

#include "project/script_path.hpp"
#include "support/temp_dir.hpp"

using testing_support::TempDir;

namespace {

TEST(ResolveScriptPath, FindsTheEntryScriptOrSaysWhy) {
  TempDir dir;
  dir.write("snake/main.lua", "");
  dir.write("game.txt", "");
  dir.write("level.lua", "");
  // The placeholder makes the directory exist without a main.lua, which must give a different
  // message from a path that leads nowhere.
  dir.write("empty/.keep", "");
  const std::string root = dir.path().string() + "/";
  struct Case {
    std::string path;
    std::string script;  // empty: an error is expected
    std::string error;
  } cases[] = {
      {root + "snake", root + "snake/main.lua", ""},
      {root + "game.txt", root + "game.txt", ""},       // a file is taken whatever its extension
      {root + "level", root + "level.lua", ""},         // a name with a sibling .lua
      {root + "level.txt", root + "level.lua", ""},     // the extension is replaced
      {root + "empty", "", "no main.lua found in directory '" + root +
                               "empty'. Create a main.lua there, or pass a .lua file directly."},
      {root + "nope", "", "script not found: '" + root +
                              "nope'. Pass a .lua file, a directory with main.lua, or a name with a sibling .lua."},
  };
  for (const auto& c : cases) {
    auto r = script_path::resolve(c.path);
    if (c.script.empty()) {
      ASSERT_FALSE(r.ok()) << c.path;
      EXPECT_EQ(r.error().display(), c.error);
    } else {
      ASSERT_TRUE(r.ok()) << c.path << ": " << r.error().display();
      EXPECT_EQ(*r, c.script);
    }
  }
}

TEST(ResolveScriptPath, RefusesAnEntryScriptWhosePathIsNotUtf8) {
  TempDir dir;
  // Byte 0xFF never occurs in UTF-8, yet a Linux file name may hold it. The script does exist on
  // disk, so the error comes from the encoding of the path and not from a missing file.
  const std::string name = "bad\xff";
  dir.write(name + "/main.lua", "");
  auto r = script_path::resolve((dir.path() / name).string());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "non-utf8 path: " + (dir.path() / name / "main.lua").string());
}

}  // namespace

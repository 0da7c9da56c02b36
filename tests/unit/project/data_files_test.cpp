/*
 * Covers reading and listing the files under data/, first through the C++ functions and then
 * through the Lua functions registered on top of them, along with the JSON functions scripts use
 * on the result. A folder project and a bundle made from it must list the same paths, which is why
 * names starting with a dot are refused even when the file exists on disk. Refusals are compared
 * by their full text, because script authors see those messages.
 */
#include "project/data_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "project/bundle.hpp"
#include "project/data_lua.hpp"
#include "support/lua_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

TEST(DataFiles, ReadsFilesUnderDataFromAFolderAndRefusesEverythingElse) {
  TempDir dir;
  dir.write("main.lua", "");
  dir.write("data/levels.json", "[1, 2]");
  // The length of 3 is given so that the zero byte inside is written and must come back.
  dir.write("data/world/one.txt", std::string("a\0b", 3));
  dir.write("secret.txt", "no");
  dir.write("data/.cache/x", "left out of bundles");
  dir.write("data/.env", "left out of bundles");
  fs::create_directories(dir.path() / "data/empty");
  const auto project = vfs::FsBacked::from_script_path(dir.path() / "main.lua");

  EXPECT_EQ(data_files::read(*project, "data/levels.json").value(), "[1, 2]");
  EXPECT_EQ(data_files::read(*project, "data/world/one.txt").value(), std::string("a\0b", 3));

  struct Case {
    const char* path;
    const char* error;
  };
  // There are three kinds of refusal: nothing readable at a well-formed path (a directory counts
  // as no file), a path not in the plain data/NAME form, and a dot name. Form is checked on the
  // text, so data/./levels.json is refused although it would resolve to an existing file.
  // "database.json" shows that the slash belongs to the prefix.
  const Case refused[] = {
      {"data/missing.json", "no file \"data/missing.json\" in the project"},
      {"data/empty", "no file \"data/empty\" in the project"},
      {"secret.txt", "\"secret.txt\" is not a file under data/ (write it as \"data/NAME\")"},
      {"data/../secret.txt", "\"data/../secret.txt\" is not a file under data/ (write it as \"data/NAME\")"},
      {"data/./levels.json", "\"data/./levels.json\" is not a file under data/ (write it as \"data/NAME\")"},
      {"/etc/passwd", "\"/etc/passwd\" is not a file under data/ (write it as \"data/NAME\")"},
      {"data\\levels.json", "\"data\\levels.json\" is not a file under data/ (write it as \"data/NAME\")"},
      {"data//levels.json", "\"data//levels.json\" is not a file under data/ (write it as \"data/NAME\")"},
      {"data/", "\"data/\" is not a file under data/ (write it as \"data/NAME\")"},
      {"database.json", "\"database.json\" is not a file under data/ (write it as \"data/NAME\")"},
      {"", "\"\" is not a file under data/ (write it as \"data/NAME\")"},
      {"data/.cache/x", "\"data/.cache/x\" is not shipped with the game (names starting with \".\" are left out)"},
      {"data/.env", "\"data/.env\" is not shipped with the game (names starting with \".\" are left out)"},
  };
  for (const Case& c : refused) {
    auto r = data_files::read(*project, c.path);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().display(), c.error);
  }
}

// The script side, over a state as the session builds it.
class DataApi : public lua_fixture::LuaTest {
 protected:
  // The base fixture is set up before the functions are registered on its Lua state. Inside this
  // class fs is the fixture's project, which hides the namespace alias of the same name.
  void SetUp() override {
    LuaTest::SetUp();
    ASSERT_TRUE(data_files::register_data_api(L, fs));
  }
  // pcall returns false and the message, and select(2, ...) keeps the message. The chunk runs in
  // its own function, so its locals do not reach later calls.
  std::string error_of(const std::string& chunk) {
    return eval("select(2, pcall(function() " + chunk + " end))");
  }
};

TEST_F(DataApi, ReadFileGivesTheBytesOrRaisesNamingThePath) {
  fs->save("data/levels.json", "{\"n\": 3}");
  EXPECT_EQ(eval("pomki.read_file('data/levels.json')"), "{\"n\": 3}");
  EXPECT_EQ(eval("util.json_decode(pomki.read_file('data/levels.json')).n"), "3");
  // The message starts with the function name and has no chunk position in front, so the whole
  // text can be compared.
  EXPECT_EQ(error_of("pomki.read_file('data/nope.json')"),
            "pomki.read_file: no file \"data/nope.json\" in the project");
  EXPECT_EQ(error_of("pomki.read_file('../x')"),
            "pomki.read_file: \"../x\" is not a file under data/ (write it as \"data/NAME\")");
  EXPECT_NE(error_of("pomki.read_file(nil)").find("bad argument #1"), std::string::npos);
}

TEST(DataFiles, ListsTheSameFilesFromAFolderAndFromItsBundle) {
  TempDir dir;
  dir.write("main.lua", "");
  // Each file holds its own path as content. data.txt shares the letters of the folder name but
  // lies outside it, and the dot names must be missing from both listings.
  for (const char* rel : {"data/levels.json", "data/world/b.txt", "data/world/a.txt", "data/Z.bin", "data/.cache/x",
                          "data/world/.keep", "data.txt", "sfx/jump.wav"})
    dir.write(rel, rel);
  fs::create_directories(dir.path() / "data/empty");
  // Sorted by bytes, so the capital Z comes before the lower-case names.
  const std::vector<std::string> want = {"data/Z.bin", "data/levels.json", "data/world/a.txt", "data/world/b.txt"};

  const auto folder = vfs::FsBacked::from_script_path(dir.path() / "main.lua");
  EXPECT_EQ(folder->data_paths(), want);
  const auto times = folder->data_manifest();
  ASSERT_EQ(times.size(), want.size());
  // The manifest is keyed by path and follows the same order as the listing.
  EXPECT_EQ(times.begin()->first, "data/Z.bin");

  auto bundle = bundle::Bundle::from_project(dir.path() / "main.lua");
  ASSERT_TRUE(bundle);
  // Collecting a folder cannot produce this name, so it is inserted by hand. The listing below
  // must leave it out even though the bundle holds it.
  bundle->insert("data/../escape", "a name only a hand-made bundle has");
  // The local variable does not hide the namespace here, since lookup of a name before :: skips
  // variables. The bundle is moved from and must not be used afterwards.
  const vfs::BundleBacked packed(std::make_shared<bundle::Bundle>(std::move(*bundle)));
  EXPECT_EQ(packed.data_paths(), want);
  EXPECT_TRUE(packed.data_manifest().empty()) << "a bundle has no times";

  // The same folder object is asked again after the removal, so the listing has to reflect the
  // disk at the time of the call.
  fs::remove_all(dir.path() / "data");
  EXPECT_TRUE(folder->data_paths().empty()) << "no data/ folder lists nothing";
}

TEST_F(DataApi, DataFilesListsThePathsInOrder) {
  EXPECT_EQ(eval("#pomki.data_files()"), "0");
  // Saved out of order on purpose; the listing is sorted, so data/b.json becomes item 2 and its
  // empty content reads as "".
  fs->save("data/b.json", "");
  fs->save("data/a/1.txt", "");
  fs->save("main.lua", "");
  EXPECT_EQ(eval("table.concat(pomki.data_files(), ' ')"), "data/a/1.txt data/b.json");
  EXPECT_EQ(eval("pomki.read_file(pomki.data_files()[2])"), "");
}

TEST_F(DataApi, JsonRoundTripsTablesStringsNumbersAndBooleans) {
  ok("t = util.json_decode('{\"name\": \"cave\", \"size\": [20, 12], \"dark\": true, \"g\": -9.5, \"none\": null,'"
     " .. '\"e\": [], \"o\": {}, \"s\": \"\\\\u00e9\\\\n\"}')");
  // Whole numbers stay integers; as floats 20 and 12 would be joined as "20.012.0".
  EXPECT_EQ(eval("t.name .. t.size[1] .. t.size[2] .. tostring(t.dark) .. t.g"), "cave2012true-9.5");
  EXPECT_EQ(eval("math.type(t.size[1])"), "integer");
  EXPECT_EQ(eval("t.s == '\\u{e9}\\n'"), "true");
  // JSON null becomes a userdata value because a nil would remove the key, and encoding could not
  // write "none":null again.
  EXPECT_EQ(eval("type(t.none)"), "userdata");
  // Keys come out sorted, so the text is predictable. The empty array and the empty object keep
  // their kinds although both are empty Lua tables, and é is written as UTF-8 instead of an
  // escape.
  EXPECT_EQ(eval("util.json_encode(t)"),
            "{\"dark\":true,\"e\":[],\"g\":-9.5,\"name\":\"cave\",\"none\":null,\"o\":{},\"s\":\"\u00e9\\n\","
            "\"size\":[20,12]}");
  EXPECT_EQ(eval("util.json_encode({1, 'two', false, {x = 1}})"), "[1,\"two\",false,{\"x\":1}]");
  EXPECT_EQ(eval("util.json_encode('a\"b')"), "\"a\\\"b\"");
  EXPECT_EQ(eval("util.json_encode(2.5) .. util.json_encode(7) .. util.json_encode(true)"), "2.57true");
  EXPECT_EQ(eval("util.json_decode('  42 ')"), "42");
}

TEST_F(DataApi, BadJsonRaisesWithAPositionAndHostileInputNeverCrashes) {
  struct Case {
    std::string chunk;
    std::string error;
  };
  // Kept in a global so the case below can pass 200000 levels of nesting, far beyond the limit of
  // 128.
  ok("deep = string.rep('[', 200000) .. string.rep(']', 200000)");
  // Columns count from 1: in {"a": 1,} the closing brace is character 9. The decode limit applies
  // to the input, here 64 * 1024 * 1024 + 1 = 67108865 bytes. The encode limit applies to the
  // output, so a string of exactly 64 MiB fails because its two quotes make 67108866. A table that
  // contains itself is reported as recursive, not as too deep.
  const Case cases[] = {
      {"util.json_decode('{\"a\": 1,}')",
       "util.json_decode: parse error at line 1, column 9: syntax error while parsing object key - unexpected '}'; "
       "expected string literal"},
      {"util.json_decode('[1,\\n 2,\\n  x]')",
       "util.json_decode: parse error at line 3, column 3: syntax error while parsing value - invalid literal; last "
       "read: '2,<U+000A>  x'"},
      {"util.json_decode('')",
       "util.json_decode: parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal"},
      {"util.json_decode(deep)", "util.json_decode: nesting deeper than 128 levels"},
      {"util.json_decode(string.rep(' ', 64 * 1024 * 1024 + 1))",
       "util.json_decode: the text is 67108865 bytes, more than the 64 MiB a JSON text may be"},
      {"util.json_decode({})", "[string \"t\"]:1: bad argument #1 to 'util.json_decode' (string expected, got table)"},
      {"util.json_encode(print)", "util.json_encode: unsupported value type `function`"},
      {"local t = {} t[1] = t util.json_encode(t)", "util.json_encode: recursive table detected"},
      {"util.json_encode({[2.5] = 1})",
       "util.json_encode: invalid type: floating point `2.5`, expected a string key"},
      {"local t = {} for i = 1, 200 do t = {t} end util.json_encode(t)",
       "util.json_encode: tables nested deeper than 128 levels"},
      {"util.json_encode('\\xff')", "util.json_encode: string is not valid UTF-8"},
      {"util.json_encode(string.rep('a', 64 * 1024 * 1024))",
       "util.json_encode: the text would be 67108866 bytes, more than the 64 MiB a JSON text may be"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.chunk), c.error) << c.chunk;
  // The state is still usable after every refusal.
  EXPECT_EQ(eval("util.json_encode(util.json_decode('[[[1]]]'))"), "[[[1]]]");
}

}  // namespace

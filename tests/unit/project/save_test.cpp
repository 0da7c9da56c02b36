/*
 * Checks saved games from Lua value to JSON text to file and back. One fixture holds a Lua state
 * and serves the two conversion directions; a second adds the script functions and a private data
 * directory, so that whole chunks can call pomki.save and pomki.load. The file tests in between
 * work on plain text without Lua. Across them run the same rules: a refused value or failed write
 * leaves the earlier save as it was, and conversions leave the Lua stack balanced.
 */
#include "project/save.hpp"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "script/api.hpp"
#include "project/assets.hpp"
#include "script/lua_bind.hpp"
#include "project/save_json.hpp"
#include "project/save_lua.hpp"
#include "support/data_home.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::DataHome;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

// Dereferences the parsed id without a check, so pass only text that GameId accepts.
game_id::GameId test_id(const char* text = "com.example.savetest") { return *game_id::GameId::try_from_explicit(text); }

// Owns a fresh Lua state for each test, since gtest builds a new fixture object per test. The
// helpers talk to it through the stack and put the stack height back before they return, except
// push_expr, which leaves its value there for the caller.
class SaveLuaState : public ::testing::Test {
 protected:
  SaveLuaState() : state_(assets::new_state()), L(state_.get()) {}

  // Evaluates one Lua expression and leaves its value on the stack.
  void push_expr(const std::string& expr) {
    // ASSERT_ macros return from the enclosing function without a value, so this helper must be
    // void and hands its result over on the stack. A failure here ends only the helper, not the
    // test that called it.
    ASSERT_EQ(luaL_loadstring(L, ("return " + expr).c_str()), LUA_OK) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << lua_tostring(L, -1);
  }
  // Notes the stack height first and restores it at the end, so cases in a loop cannot pile up
  // values.
  Result<std::string> to_json(const std::string& expr) {
    int top = lua_gettop(L);
    push_expr(expr);
    auto r = save::lua_to_json(L, -1);
    // The extra one is the value from push_expr: lua_to_json must read it in place and neither pop
    // it nor leave anything above it.
    EXPECT_EQ(lua_gettop(L), top + 1) << "conversion changed the stack";
    lua_settop(L, top);
    return r;
  }
  // Runs a chunk; returns its first result as text ("" when it failed to run).
  std::string run(const std::string& chunk) {
    // Whether loading or running fails, Lua leaves one error message on the stack, so a single pop
    // cleans up in both cases.
    if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
      ADD_FAILURE() << lua_tostring(L, -1);
      lua_pop(L, 1);
      return "";
    }
    // luaL_tolstring pushes the text above the chunk's result, hence the pop of two. The text is
    // copied before that pop because the pointer belongs to a Lua string that may be collected
    // once it is off the stack.
    std::string out = luaL_tolstring(L, -1, nullptr);
    lua_pop(L, 2);
    return out;
  }

  // Must stay declared before L: members are initialised in declaration order, and L is taken from
  // state_.get(). L is a borrowed pointer and is not closed separately.
  assets::State state_;
  lua_State* L;
};

struct EncodeCase {
  const char* lua;
  const char* json;
};

using LuaToJson = SaveLuaState;

// A table with a value at index 1 is written as an array up to the first nil, so {1, nil, 3} gives
// one element and the x in {1, 2, x = 5} is dropped. Other tables become objects with keys in byte
// order: "B" and "Z" come before "a". Metamethods are not consulted, which is why the table with
// __len and __index still gives {}. A table reached twice is written twice; only a cycle is an
// error.
TEST_F(LuaToJson, WritesEachKindOfValue) {
  const EncodeCase cases[] = {
      {"{}", "{}"},
      {"{1, 2, 3}", "[\n  1,\n  2,\n  3\n]"},
      {"{score = 10, name = 'ann'}", "{\n  \"name\": \"ann\",\n  \"score\": 10\n}"},
      {"{1, 2, x = 5}", "[\n  1,\n  2\n]"},
      {"{1, nil, 3}", "[\n  1\n]"},
      {"{b = {}, a = {{}, {1}}}", "{\n  \"a\": [\n    {},\n    [\n      1\n    ]\n  ],\n  \"b\": {}\n}"},
      {"{Z = 1, a = 2, B = 3, ['\\u{e9}'] = 4, [''] = 5}",
       "{\n  \"\": 5,\n  \"B\": 3,\n  \"Z\": 1,\n  \"a\": 2,\n  \"\xC3\xA9\": 4\n}"},
      {"nil", "null"},
      {"true", "true"},
      {"0/0", "null"},
      {"math.huge", "null"},
      {"-math.huge", "null"},
      {"2", "2"},
      {"2.0", "2.0"},
      {"-0.5", "-0.5"},
      {"0.1", "0.1"},
      {"1/3", "0.3333333333333333"},
      {"1e300", "1e+300"},
      {"math.maxinteger", "9223372036854775807"},
      {"math.mininteger", "-9223372036854775808"},
      {"'caf\\u{e9} \"q\"\\n'", "\"caf\xC3\xA9 \\\"q\\\"\\n\""},
      {"'a\\0b'", "\"a\\u0000b\""},
      {"(function() local t = {1} return {x = t, y = t} end)()",
       "{\n  \"x\": [\n    1\n  ],\n  \"y\": [\n    1\n  ]\n}"},
      {"setmetatable({}, {__len = function() return 3 end, __index = function() return 1 end})", "{}"},
  };
  for (const auto& c : cases) {
    auto r = to_json(c.lua);
    ASSERT_TRUE(r) << c.lua << ": " << r.error().display();
    EXPECT_EQ(*r, c.json) << c.lua;
  }
}

struct ErrorCase {
  const char* lua;
  const char* error;
};

// Keys must be strings unless the table counts as an array, so {[5] = true} is refused although 5
// is an integer. The cycle cases include one that comes back through two inner tables, not just a
// table holding itself.
TEST_F(LuaToJson, RefusesWhatCannotBeStored) {
  const ErrorCase cases[] = {
      {"{f = print}", "deserialize error: unsupported value type `function`"},
      {"{coroutine.create(print)}", "deserialize error: unsupported value type `thread`"},
      {"{a = {b = io.stdout}}", "deserialize error: unsupported value type `userdata`"},
      {"{[5] = true}", "deserialize error: invalid type: integer `5`, expected a string key"},
      {"{[1.5] = true}", "deserialize error: invalid type: floating point `1.5`, expected a string key"},
      {"{[true] = 1}", "deserialize error: invalid type: boolean `true`, expected a string key"},
      {"{[{}] = 1}", "deserialize error: invalid type: table, expected a string key"},
      {"(function() local t = {} t.me = t return t end)()", "deserialize error: recursive table detected"},
      {"(function() local a = {} a.list = {{a}} return {root = a} end)()",
       "deserialize error: recursive table detected"},
      {"{'\\xff'}", "deserialize error: string is not valid UTF-8"},
      {"{['\\xc3'] = 1}", "deserialize error: string is not valid UTF-8"},
      {"'\\xed\\xa0\\x80'", "deserialize error: string is not valid UTF-8"},  // a surrogate
  };
  for (const auto& c : cases) {
    auto r = to_json(c.lua);
    // The streamed text is evaluated only when the assertion fails, that is when r holds a value,
    // so dereferencing it here is valid.
    ASSERT_FALSE(r) << c.lua << " gave " << *r;
    EXPECT_EQ(r.error().display(), c.error) << c.lua;
  }
}

TEST_F(LuaToJson, DeepNestingIsRefusedInsteadOfCrashing) {
  // Counts from 2 because the first {} is already one level: depth 3 runs the loop twice and gives
  // {{{}}}. The tables are built at run time because Lua's own parser limits how deeply
  // constructors may nest in source text.
  auto nested = [](int depth) {
    return "(function() local t = {} for i = 2, " + std::to_string(depth) + " do t = {t} end return t end)()";
  };
  // Pins both sides of the limit: 128 levels pass and 129 do not. The 100000-level case below
  // shows that the walk stops at the limit instead of recursing on until the C stack runs out.
  EXPECT_TRUE(to_json(nested(save::kMaxDepth)));
  auto too_deep = to_json(nested(save::kMaxDepth + 1));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().display(), "deserialize error: tables nested deeper than 128 levels");
  EXPECT_FALSE(to_json(nested(100000)));
}

using JsonToLua = SaveLuaState;

struct DecodeCase {
  const char* json;
  const char* check;  // a Lua expression over `v` that must be true
};

// The spelling of a number picks its Lua type: 2 is an integer, while 2.0 and 1e2 are floats. An
// integer past the 64-bit range turns into a float, so 9223372036854775808 loads as 2^63. Null
// becomes a userdata, because a nil would vanish from its table. Arrays carry a metatable and
// objects do not, which keeps [] and {} apart.
TEST_F(JsonToLua, BuildsEachKindOfValue) {
  const DecodeCase cases[] = {
      {"null", "type(v) == 'userdata' and v ~= nil"},
      {"true", "v == true"},
      {"2", "math.type(v) == 'integer' and v == 2"},
      {"2.0", "math.type(v) == 'float' and v == 2"},
      {"1e2", "math.type(v) == 'float' and v == 100"},
      {"-7", "math.type(v) == 'integer' and v == -7"},
      {"9223372036854775807", "v == math.maxinteger"},
      {"-9223372036854775808", "v == math.mininteger"},
      {"9223372036854775808", "math.type(v) == 'float' and v == 2^63"},
      {"18446744073709551616", "math.type(v) == 'float' and v == 2^64"},
      {"\"caf\\u00e9\\u0000\"", "v == 'caf\\u{e9}\\0'"},
      {"[]", "type(v) == 'table' and #v == 0 and next(v) == nil and getmetatable(v) ~= nil"},
      {"[1, [2, 3], {\"k\": null}]", "#v == 3 and v[2][2] == 3 and type(v[3].k) == 'userdata'"},
      {"{\"a\": {\"b\": [true]}}", "v.a.b[1] == true and getmetatable(v) == nil and getmetatable(v.a.b) ~= nil"},
      {"{\"x\": 1, \"x\": 2}", "v.x == 2"},
      {"  [1]  \n", "v[1] == 1"},
  };
  for (const auto& c : cases) {
    int top = lua_gettop(L);
    auto st = save::json_to_lua(L, c.json);
    ASSERT_TRUE(st) << c.json << ": " << st.error().display();
    ASSERT_EQ(lua_gettop(L), top + 1) << c.json;
    // Pops the decoded value and names it v for the check expression, which also brings the stack
    // back to its height before the next case.
    lua_setglobal(L, "v");
    EXPECT_EQ(run(std::string("return ") + c.check), "true") << c.json;
  }
  // Every loaded array shares one marker.
  ASSERT_TRUE(save::json_to_lua(L, "[[], []]"));
  lua_setglobal(L, "v");
  EXPECT_EQ(run("return getmetatable(v) == getmetatable(v[1]) and getmetatable(v[1]) == getmetatable(v[2])"), "true");
}

TEST_F(JsonToLua, ParseErrorsNameLineAndColumnAndPushNothing) {
  const char* bad[] = {"{\n  \"a\": \n}", "", "[1, 2", "{\"a\": 1} x", "[\"\xff\"]", "{1: 2}", "nul"};
  for (const char* text : bad) {
    int top = lua_gettop(L);
    auto st = save::json_to_lua(L, text);
    ASSERT_FALSE(st) << text;
    EXPECT_EQ(lua_gettop(L), top) << text;
    const std::string& msg = st.error().display();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(msg.rfind("load: parse: ", 0), 0u) << msg;
    EXPECT_NE(msg.find("line "), std::string::npos) << msg;
    EXPECT_NE(msg.find("column "), std::string::npos) << msg;
    // The parser library's own exception tag must not show through in the text a player sees.
    EXPECT_EQ(msg.find("json.exception"), std::string::npos) << msg;
  }
  // The value after "a": is missing, so the parser stops at the closing brace, which is the first
  // character of the third line.
  EXPECT_NE(save::json_to_lua(L, "{\n  \"a\": \n}").error().display().find("line 3, column 1"), std::string::npos);
}

TEST_F(JsonToLua, DeepNestingIsRefusedInsteadOfCrashing) {
  // Depth 2 gives "[[]]", so the outermost array counts as level one, as it does when writing.
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  ASSERT_TRUE(save::json_to_lua(L, nested(save::kMaxDepth)));
  lua_pop(L, 1);
  // Taken after the accepted value is popped, so the last check proves that neither refused text
  // left anything behind.
  int top = lua_gettop(L);
  auto st = save::json_to_lua(L, nested(save::kMaxDepth + 1));
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().display(), "load: parse: nesting deeper than 128 levels");
  EXPECT_FALSE(save::json_to_lua(L, nested(1000000)));
  EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(JsonToLua, ValuesSurviveSaveAndLoadAgain) {
  // Loaded and stored again, a value gives back the same text: empty arrays stay
  // arrays, floats stay floats, null stays null.
  const char* texts[] = {
      "[]",
      "{}",
      "{\n  \"e\": [],\n  \"f\": 2.0,\n  \"i\": 2,\n  \"n\": null,\n  \"s\": \"x\"\n}",
      "[\n  [],\n  {},\n  0.1,\n  -0.0,\n  1e+300\n]",
  };
  // The comparison is byte for byte, so these texts have to be in the writer's own layout: sorted
  // keys, two-space indents and shortest number forms. The sign of -0.0 must survive too.
  for (const char* text : texts) {
    ASSERT_TRUE(save::json_to_lua(L, text)) << text;
    auto again = save::lua_to_json(L, -1);
    lua_pop(L, 1);
    ASSERT_TRUE(again) << text;
    EXPECT_EQ(*again, text);
  }
}

TEST(SaveFiles, WriteReadAndClear) {
  DataHome home;
  game_id::GameId id = test_id();
  auto dir = save::save_dir(id);
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, home.path() / "com.example.savetest");

  // Two layers of result: the outer one says whether reading worked, the inner optional whether
  // there is a save at all. A game that has never saved is a success with an empty optional.
  auto fresh = save::read_save(id);
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(*fresh);
  EXPECT_FALSE(fs::exists(*dir));  // reading creates nothing

  ASSERT_TRUE(save::write_save(id, "{\"a\": 1}"));
  EXPECT_EQ(read_file(*dir / "save.json"), "{\"a\": 1}");
  // The text goes to this temporary name first and is then renamed over save.json, so a finished
  // write leaves no temporary file.
  EXPECT_FALSE(fs::exists(*dir / "save.json.tmp"));
  ASSERT_TRUE(save::write_save(id, "[]"));
  EXPECT_EQ(save::read_save(id)->value(), "[]");

  // Clearing removes only save.json.
  std::ofstream(*dir / "settings.json") << "{}";
  ASSERT_TRUE(save::clear_save(id));
  EXPECT_FALSE(fs::exists(*dir / "save.json"));
  EXPECT_TRUE(fs::exists(*dir / "settings.json"));
  EXPECT_FALSE(save::read_save(id)->has_value());
  EXPECT_TRUE(save::clear_save(id));  // nothing to delete is fine
  EXPECT_TRUE(save::clear_save(test_id("com.example.never-written")));
}

TEST(SaveFiles, FailedWriteLeavesThePreviousSave) {
  DataHome home;
  game_id::GameId id = test_id();
  ASSERT_TRUE(save::write_save(id, "old"));
  // The directory exists by now because the first write created it; the blocking directory below
  // needs it.
  fs::path dir = *save::save_dir(id);

  // The temporary name is taken by a directory: nothing can be written there.
  fs::create_directory(dir / "save.json.tmp");
  auto st = save::write_save(id, "new");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().display().rfind("writing " + (dir / "save.json.tmp").string() + ": ", 0), 0u)
      << st.error().display();
  // The failure came before the rename, so save.json was never touched.
  EXPECT_EQ(read_file(dir / "save.json"), "old");
  // The blocker has to go, or the next write would fail at the temporary file again and never
  // reach the rename.
  fs::remove(dir / "save.json.tmp");

  // save.json itself is a non-empty directory: the rename fails, the directory stays.
  ASSERT_TRUE(save::clear_save(id));
  fs::create_directories(dir / "save.json" / "inner");
  EXPECT_FALSE(save::write_save(id, "new"));
  EXPECT_TRUE(fs::is_directory(dir / "save.json" / "inner"));
  EXPECT_FALSE(save::clear_save(id));  // not a file it may delete
}

TEST(SaveFiles, ADataRootThatIsAFileIsAnError) {
  DataHome home;
  fs::path file = home.path() / "plain-file";
  std::ofstream(file) << "x";
  // Set after DataHome so that it replaces the data root for this test; the final 1 tells setenv
  // to overwrite an existing value.
  setenv("XDG_DATA_HOME", file.c_str(), 1);
  auto st = save::write_save(test_id(), "{}");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().display().rfind("creating directory " + (file / "com.example.savetest").string() + ": ", 0), 0u)
      << st.error().display();
}

TEST(SaveFiles, LinksInTheDataDirectoryAreNotFollowed) {
  DataHome home;
  TempDir outside;
  game_id::GameId id = test_id();
  fs::path dir = home.path() / "com.example.savetest";
  fs::create_directories(dir);
  // Both names the writer uses are made to point at this file, so following either link would
  // change its content.
  fs::path victim = outside.write("victim", "precious");
  fs::create_symlink(victim, dir / "save.json.tmp");
  fs::create_symlink(victim, dir / "save.json");

  ASSERT_TRUE(save::write_save(id, "{}"));
  EXPECT_EQ(read_file(victim), "precious");
  // A rename replaces the link itself, not its target, so save.json ends up as a regular file.
  EXPECT_FALSE(fs::is_symlink(dir / "save.json"));
  EXPECT_EQ(read_file(dir / "save.json"), "{}");

  // A dangling link at the temporary name does not make a file where it points.
  fs::create_symlink(outside.path() / "created", dir / "save.json.tmp");
  ASSERT_TRUE(save::write_save(id, "[]"));
  EXPECT_FALSE(fs::exists(outside.path() / "created"));
}

// The script functions over a real Lua state with the engine's API tables.
class SaveApi : public SaveLuaState {
 protected:
  SaveApi() {
    EXPECT_TRUE(api::setup_api(L, false, {}));
    // Although home is declared at the end of the class, it is initialised before this body runs,
    // so the data directory is in place when the functions are registered.
    EXPECT_TRUE(save::register_save_api(L, test_id()));
  }
  fs::path save_file() const { return home.path() / "com.example.savetest" / "save.json"; }
  // The text of the error a chunk raises, or "no error".
  std::string error_of(const std::string& chunk) {
    // The chunk is pasted on one line between function() and end, so it must not finish with a --
    // comment, which would swallow the end. tostring covers error values that are not strings.
    return run("local ok, e = pcall(function() " + chunk + " end) return ok and 'no error' or tostring(e)");
  }

  DataHome home;
};

TEST_F(SaveApi, RoundTripsThroughTheFile) {
  EXPECT_EQ(run("return pomki.load() == nil"), "true");
  EXPECT_EQ(run("pomki.save({}) local v = pomki.load() return type(v) == 'table' and next(v) == nil"), "true");
  EXPECT_EQ(read_file(save_file()), "{}");

  EXPECT_EQ(run("pomki.save({1, 2, 3}) local v = pomki.load() return #v == 3 and v[3] == 3"), "true");
  EXPECT_EQ(read_file(save_file()), "[\n  1,\n  2,\n  3\n]");

  EXPECT_EQ(run("pomki.save({score = 1, name = 'x'}) return 1"), "1");
  EXPECT_EQ(read_file(save_file()), "{\n  \"name\": \"x\",\n  \"score\": 1\n}");

  // 0/0 has no JSON form and is stored as null, so it comes back as the userdata marker and not as
  // a number. The ".0" in the file is what brings f back as a float.
  EXPECT_EQ(run("pomki.save({f = 2.0, i = 2, n = 0/0}) local v = pomki.load() "
                "return math.type(v.f) .. ' ' .. math.type(v.i) .. ' ' .. type(v.n)"),
            "float integer userdata");
  // The null marker that loading gave is stored as null again.
  EXPECT_EQ(run("pomki.save(pomki.load()) return 1"), "1");
  EXPECT_EQ(read_file(save_file()), "{\n  \"f\": 2.0,\n  \"i\": 2,\n  \"n\": null\n}");

  // An empty array loaded and saved again stays an array.
  EXPECT_EQ(run("pomki.save({list = {1}}) local v = pomki.load() table.remove(v.list) pomki.save(v) return 1"), "1");
  // table.remove empties the list but leaves its array metatable in place, and that is how the
  // writer tells [] from {}.
  EXPECT_EQ(read_file(save_file()), "{\n  \"list\": []\n}");
}

TEST_F(SaveApi, ConversionErrorsLeaveTheFileAlone) {
  ASSERT_EQ(run("pomki.save({keep = true}) return 1"), "1");
  // Kept to show that a value is converted, and can be refused, before the file is opened for
  // writing.
  const std::string before = read_file(save_file());
  const ErrorCase cases[] = {
      {"pomki.save({f = print})", "deserialize error: unsupported value type `function`"},
      {"local t = {} t.t = t pomki.save(t)", "deserialize error: recursive table detected"},
      {"pomki.save({[5] = 1})", "deserialize error: invalid type: integer `5`, expected a string key"},
      {"pomki.save('x')", "bad argument #1 to 'pomki.save' (table expected, got string)"},
      {"pomki.save()", "bad argument #1 to 'pomki.save' (table expected, got nil)"},
  };
  for (const auto& c : cases) {
    // Argument errors carry the caller's position in front.
    EXPECT_TRUE(error_of(c.lua).ends_with(c.error)) << c.lua << " raised " << error_of(c.lua);
    EXPECT_EQ(read_file(save_file()), before) << c.lua;
  }
}

TEST_F(SaveApi, ReadAndWriteFailuresRaiseWithTheirPrefixes) {
  fs::path file = save_file();
  fs::create_directories(file.parent_path());
  // The array breaks off at the closing brace, the eleventh character of the line, which is the
  // column expected below.
  std::ofstream(file) << "{\"a\": [1, }";
  std::string parse = error_of("pomki.load()");
  EXPECT_EQ(parse.rfind("load: parse: ", 0), 0u) << parse;
  EXPECT_NE(parse.find("line 1, column 11"), std::string::npos) << parse;

  fs::remove(file);
  fs::create_directories(file / "x");  // save.json is a directory now
  std::string read = error_of("pomki.load()");
  EXPECT_EQ(read.rfind("pomki.load: read: reading " + file.string() + ": ", 0), 0u) << read;
  std::string write = error_of("pomki.save({})");
  // Writing the temporary file works here; only moving it onto the directory fails, so the message
  // names the rename step.
  EXPECT_EQ(write.rfind("pomki.save: write: renaming ", 0), 0u) << write;
}

}  // namespace

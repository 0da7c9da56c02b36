// Every Lua code block of the README is a game that runs: it compiles as the
// engine compiles a script, and plays a second of frames without a script error.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script/preprocess.hpp"
#include "support/game.hpp"

using namespace testing_support;

namespace {

// The bodies of the ```lua blocks, in order.
std::vector<std::string> lua_blocks(const std::string& markdown) {
  std::vector<std::string> blocks;
  const std::string open = "```lua\n", close = "\n```";
  for (size_t at = markdown.find(open); at != std::string::npos; at = markdown.find(open, at)) {
    at += open.size();
    const size_t end = markdown.find(close, at);
    if (end == std::string::npos) break;
    blocks.push_back(markdown.substr(at, end - at + 1));
    at = end + close.size();
  }
  return blocks;
}

std::vector<std::string> readme_blocks() { return lua_blocks(read_file(POMKI_README)); }

TEST(Readme, HasLuaBlocks) {
  EXPECT_GE(readme_blocks().size(), 2u);
  EXPECT_EQ(lua_blocks("a\n```lua\nx = 1\n```\nb\n```lua\ny = 2\n```\n"),
            (std::vector<std::string>{"x = 1\n", "y = 2\n"}));
}

class ReadmeBlock : public ::testing::TestWithParam<size_t> {};

TEST_P(ReadmeBlock, RunsAsAGame) {
  const std::string block = readme_blocks().at(GetParam());
  // Compiling first gives a syntax error at once, with its line.
  lua_State* L = luaL_newstate();
  const std::string source = preprocess::preprocess(block);
  const int status = luaL_loadbuffer(L, source.data(), source.size(), "README block");
  const std::string compile_error = status == LUA_OK ? "" : lua_tostring(L, -1);
  lua_close(L);
  ASSERT_EQ(compile_error, "") << block;

  TempDir dir;
  // The block as the game's main.lua, with the end of the game appended:
  // after 60 frames of its own drawing.
  dir.write("game/main.lua", block +
                                 "\nlocal readme_frames, readme_draw = 0, _draw\n"
                                 "function _draw(dt)\n"
                                 "  if readme_draw then readme_draw(dt) end\n"
                                 "  readme_frames = readme_frames + 1\n"
                                 "  if readme_frames == 60 then os.exit(0) end\n"
                                 "end\n");
  ProcessOptions o = game_options(dir);
  o.env["XDG_DATA_HOME"] = (dir.path() / "data").string();
  o.timeout = std::chrono::seconds(30);
  auto r = run_pomki({"run", "game"}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << block;
}

INSTANTIATE_TEST_SUITE_P(All, ReadmeBlock, ::testing::Range<size_t>(0, readme_blocks().size()));

}  // namespace

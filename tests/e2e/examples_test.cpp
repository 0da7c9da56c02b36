// Every example game starts and plays a second of frames without a script error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/game.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

class Examples : public ::testing::TestWithParam<std::string> {};

TEST_P(Examples, PlaysWithoutScriptErrors) {
  TempDir dir;
  const fs::path game = dir.path() / GetParam();
  fs::copy(fs::path(POMKI_EXAMPLES) / GetParam(), game, fs::copy_options::recursive);
  // Let the game draw its own frames, then end it from inside.
  std::ofstream(game / "main.lua", std::ios::app)
      << "\nlocal frames, draw = 0, _draw\nfunction _draw(dt)\n  draw(dt)\n"
         "  frames += 1\n  if frames == 60 then os.exit(0) end\nend\n";
  ProcessOptions o = game_options(dir);
  o.env["XDG_DATA_HOME"] = (dir.path() / "data").string();
  o.timeout = std::chrono::seconds(30);
  auto r = run_pomki({"run", GetParam()}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("[pomki]"), std::string::npos) << r.err;
  // Nothing from the libraries underneath reaches the console.
  for (const char* prefix : {"INFO:", "WARNING:", "ERROR:", "ALSA lib"}) {
    EXPECT_EQ(r.out.find(prefix), std::string::npos) << prefix << " in:\n" << r.out;
    EXPECT_EQ(r.err.find(prefix), std::string::npos) << prefix << " in:\n" << r.err;
  }
}

std::vector<std::string> example_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(POMKI_EXAMPLES))
    if (fs::exists(entry.path() / "main.lua")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(All, Examples, ::testing::ValuesIn(example_names()),
                         [](const auto& info) { return info.param; });

}  // namespace

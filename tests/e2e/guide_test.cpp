// The user guide and the editor stub written by `pomki init` against the
// engine itself: the stub declares what a running game sees, and every Lua
// example of the guide runs as a game without a script error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/process.hpp"
#include "support/script_api.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// The guide and stub exactly as `pomki init` writes them.
struct Scaffold {
  TempDir dir;
  std::string guide, stub;
  Scaffold() {
    ProcessOptions o;
    o.cwd = dir.path();
    o.env["NO_COLOR"] = "1";
    auto r = run_pomki({"init", "."}, o);
    EXPECT_EQ(r.status, 0) << r.err;
    guide = read_file(dir.path() / "POMKI.md");
    stub = read_file(dir.path() / "meta/pomki.lua");
  }
};

// "table.field" -> "function", or the constant's literal as written (quotes
// removed); the parameter count of each function goes to `params`.
std::map<std::string, std::string> stub_declarations(const std::string& stub, std::map<std::string, int>* params) {
  static const std::regex fn(R"(^function ([A-Za-z_]\w*)\.([A-Za-z_]\w*)\(([^)]*)\))");
  static const std::regex constant(R"(^([A-Za-z_]\w*)\.([A-Za-z_]\w*) = (.+)$)");
  std::map<std::string, std::string> out;
  std::istringstream in(stub);
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, m, fn)) {
      const std::string name = m[1].str() + "." + m[2].str();
      EXPECT_TRUE(out.emplace(name, "function").second) << "declared twice: " << line;
      const std::string list = m[3].str();
      (*params)[name] = list.empty() ? 0 : 1 + static_cast<int>(std::count(list.begin(), list.end(), ','));
    } else if (std::regex_match(line, m, constant)) {
      std::string value = m[3].str();
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      EXPECT_TRUE(out.emplace(m[1].str() + "." + m[2].str(), value).second) << "declared twice: " << line;
    }
  }
  return out;
}

struct LiveField {
  std::string type, value;
};

struct LiveApi {
  std::map<std::string, LiveField> fields;  // "table.field"
  std::map<std::string, int> params;        // parameters each engine function declares to its argument checks
  std::string stub_compiles;
};

// What the fixture game saw; it also compiles the stub at `stub` (never running it).
LiveApi live_api(const fs::path& stub) {
  TempDir dir;
  fs::copy(fixture_path("scaffold/api_names"), dir.path() / "api_names", fs::copy_options::recursive);
  ProcessOptions o = game_options(dir);
  o.env["POMKI_TEST_STUB"] = stub.string();
  auto r = run_pomki({"run", "api_names"}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  LiveApi out;
  std::istringstream in(read_file(dir.path() / "out.txt"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name == "params") {
      std::string fn;
      int n = -1;
      words >> fn >> n;
      out.params[fn] = n;
    } else if (name == "stub") {
      std::getline(words >> std::ws, out.stub_compiles);
    } else {
      LiveField f;
      words >> f.type;
      std::getline(words >> std::ws, f.value);
      out.fields[name] = f;
    }
  }
  return out;
}

TEST(Stub, DeclaresExactlyTheTablesAGameSees) {
  Scaffold s;
  std::map<std::string, int> stub_params;
  const auto declared = stub_declarations(s.stub, &stub_params);
  const LiveApi api = live_api(s.dir.path() / "meta/pomki.lua");
  EXPECT_EQ(api.stub_compiles, "compiles true nil") << "meta/pomki.lua is not valid Lua";
  const auto& live = api.fields;
  ASSERT_GT(live.size(), 150u) << "the fixture saw too little of the API";
  for (const auto& [name, field] : live) {
    auto it = declared.find(name);
    if (it == declared.end()) {
      ADD_FAILURE() << name << " (" << field.type << ") is in the engine but not in meta/pomki.lua";
      continue;
    }
    if (field.type == "function") {
      EXPECT_EQ(it->second, "function") << name;
      // Library functions written in Lua (util.*) declare nothing to the engine.
      if (auto p = api.params.find(name); p != api.params.end())
        EXPECT_EQ(stub_params[name], p->second) << name << ": parameter count";
      else
        EXPECT_EQ(name.rfind("util.", 0), 0u) << name << " was installed without argument checks";
    } else {
      EXPECT_NE(it->second, "function") << name << " is a " << field.type << " in the engine";
      // Constants must carry their real values; the engine table's fields vary with the game.
      if (name.rfind("pomki.", 0) != 0) EXPECT_EQ(it->second, field.value) << name;
    }
  }
  for (const auto& [name, kind] : declared)
    EXPECT_TRUE(live.count(name)) << name << " is declared in meta/pomki.lua but the engine has no such field";

  for (const char* cls : {"Pomki.Gfx", "Pomki.Sfx", "Pomki.Music", "Pomki.Input", "Pomki", "Pomki.Config",
                          "Pomki.Vec2", "Pomki.Rect", "Pomki.Circ", "Pomki.Util"})
    EXPECT_NE(s.stub.find(std::string("\n---@class ") + cls + "\n"), std::string::npos) << cls;
  for (const char* cb : {"function _config()", "function _init()", "function _update(dt)", "function _draw(dt)"})
    EXPECT_NE(s.stub.find(std::string("\n") + cb + " end\n"), std::string::npos) << cb;
}

std::string full_name(const api::Declaration& d) { return std::string(d.table) + "." + std::string(d.name); }

TEST(Stub, ARunningGameSeesExactlyTheListedFunctions) {
  Scaffold s;
  const LiveApi api = live_api(s.dir.path() / "meta/pomki.lua");
  std::map<std::string, api::Declaration> listed;
  for (const api::Declaration& d : declared_functions())
    EXPECT_TRUE(listed.emplace(full_name(d), d).second) << full_name(d) << " is listed twice";
  for (const auto& [name, n] : api.params) {
    auto it = listed.find(name);
    if (it == listed.end()) {
      ADD_FAILURE() << name << " is installed by the engine but in no binding list";
      continue;
    }
    EXPECT_EQ(static_cast<std::size_t>(n), it->second.types.size()) << name << ": declared types";
  }
  for (const auto& [name, d] : listed)
    EXPECT_TRUE(api.params.count(name)) << name << " is in a binding list but a running game does not see it";
}

TEST(Stub, DeclaresEveryListedFunctionWithItsParameters) {
  Scaffold s;
  for (const api::Declaration& d : declared_functions()) {
    const std::string line = "function " + full_name(d) + "(" + std::string(d.params) + ") end";
    EXPECT_NE(s.stub.find("\n" + line + "\n"), std::string::npos) << "meta/pomki.lua lacks the line: " << line;
  }
}

TEST(Guide, DescribesEveryListedFunction) {
  Scaffold s;
  for (const api::Declaration& d : declared_functions())
    EXPECT_NE(s.guide.find("`" + full_name(d) + "("), std::string::npos)
        << full_name(d) << " is in a binding list but POMKI.md does not describe it";
}

TEST(Guide, HasEverySectionAndNamesEveryDeclaredFunctionAndConstant) {
  Scaffold s;
  size_t at = 0;
  for (const char* h : {"# Pomki", "## Installing", "## Features", "## A first program", "## Updating", "## Feedback",
                        "## The project goal", "## Project layout", "## Lua API", "### Cheat sheet",
                        "### Compound assignment operators", "### Callbacks", "#### `_config` fields", "### gfx",
                        "#### The palette", "### input", "### sfx", "### music", "### util",
                        "### The engine table `pomki`", "### Effects", "### Shaders", "### Indexing", "### Randomness",
                        "## Using Lua libraries", "## Live reload", "## Hotkeys and the pause menu", "## Save data",
                        "## Examples", "## The tools window", "## Export", "### Targets", "### Runtime templates",
                        "### The web shell", "## Notes for developers", "## Credits and licence"}) {
    const auto found = s.guide.find(std::string("\n") + h + "\n", at);
    EXPECT_NE(found, std::string::npos) << "heading missing or out of order: " << h;
    if (found != std::string::npos) at = found;
  }
  std::map<std::string, int> params;
  // Letters, digits and function keys are listed as ranges (KEY_A ... KEY_Z).
  static const std::regex ranged(R"(^input\.KEY_([A-Z]|[0-9]|F[0-9]+)$)");
  for (const auto& [name, kind] : stub_declarations(s.stub, &params)) {
    if (std::regex_match(name, ranged)) continue;
    const std::string field = name.substr(name.find('.') + 1);
    const bool named = s.guide.find("`" + name) != std::string::npos ||
                       (name.rfind("input.KEY_", 0) == 0 && s.guide.find("`" + field + "`") != std::string::npos);
    EXPECT_TRUE(named) << name << " is declared in meta/pomki.lua but POMKI.md does not describe it";
  }
  for (const char* field : {"`name`", "`game_id`", "`game_width`", "`game_height`", "`sprite_size`",
                            "`pixel_perfect`", "`icon`"})
    EXPECT_NE(s.guide.find(std::string("| ") + field + " |"), std::string::npos) << "_config field " << field;
}

struct Example {
  int line = 0;  // of the opening fence in POMKI.md
  std::string code;
};

struct GuideCode {
  std::vector<Example> games;                  // Lua blocks that are a main.lua
  std::map<std::string, std::string> files;    // blocks whose first line names their file
};

// Lua blocks are games unless their first line is "-- NAME.lua" (a module);
// other blocks whose first line is "// shaders/NAME" are shader files, and
// a JSON block whose fence names a file ("```json maps/NAME.tmj") is that file.
GuideCode guide_code(const std::string& guide) {
  static const std::regex module_header(R"(^-- ([\w/]+\.lua)$)");
  static const std::regex shader_header(R"(^// (shaders/[\w]+\.(fs|vs))$)");
  GuideCode out;
  std::istringstream in(guide);
  std::string line, lang, body, first;
  int n = 0, start = 0;
  bool inside = false;
  while (std::getline(in, line)) {
    ++n;
    if (!inside && line.rfind("```", 0) == 0) {
      inside = true;
      lang = line.substr(3);
      body.clear();
      first.clear();
      start = n;
    } else if (inside && line == "```") {
      inside = false;
      std::smatch m;
      if (lang.rfind("json ", 0) == 0) out.files[lang.substr(5)] = body;
      else if (lang == "lua" && std::regex_match(first, m, module_header)) out.files[m[1]] = body;
      else if (lang == "lua") out.games.push_back({start, body});
      else if (std::regex_match(first, m, shader_header)) out.files[m[1]] = body;
    } else if (inside) {
      if (body.empty()) first = line;
      body += line + "\n";
    }
  }
  EXPECT_FALSE(inside) << "unclosed code block";
  return out;
}

// Runs the example for a number of frames. From the first _update on, the
// action, key and mouse queries answer true in changing patterns, so the
// branches behind them run too.
const char* const kFooter = R"(
do
  local draw, update, frames, faked = _draw, _update, 0, false
  local function every(n)
    return function(code) return (frames + (tonumber(code) or 0)) % n == 0 end
  end
  function _update(dt)
    if not faked then
      faked = true
      input.pressed, input.released, input.held = every(5), every(6), every(2)
      input.key_held, input.key_pressed = every(3), every(7)
      input.mouse_held, input.mouse_pressed = every(2), every(9)
    end
    if update then update(dt) end
  end
  function _draw(dt)
    frames = frames + 1
    if frames > 40 then os.exit(0) end
    if draw then draw(dt) end
  end
end
)";

TEST(Guide, EveryLuaExampleRunsWithoutAScriptError) {
  Scaffold s;
  const GuideCode code = guide_code(s.guide);
  ASSERT_GE(code.games.size(), 15u);
  EXPECT_TRUE(code.files.count("enemy.lua"));
  EXPECT_TRUE(code.files.count("shaders/crt.fs"));
  EXPECT_TRUE(code.files.count("maps/level1.tmj"));
  for (const auto& ex : code.games) {
    TempDir dir;
    for (const auto& [rel, text] : code.files) dir.write("game/" + rel, text);
    dir.write("game/main.lua", ex.code + kFooter);
    ProcessOptions o = game_options(dir);
    o.env["HOME"] = dir.path().string();  // save data stays in the test's folder
    o.env["XDG_DATA_HOME"] = (dir.path() / "data").string();
    o.timeout = std::chrono::seconds(10);
    auto r = run_pomki({"run", "game"}, o);
    EXPECT_EQ(r.status, 0) << "example at POMKI.md:" << ex.line << "\n" << r.err;
    EXPECT_EQ(r.err.find("[pomki]"), std::string::npos) << "example at POMKI.md:" << ex.line << "\n" << r.err;
  }
}

TEST(Guide, ProjectMadeByInitRunsAtOnce) {
  for (const char* mode : {"run", "dev"}) {
    TempDir dir;
    ProcessOptions o = game_options(dir);
    o.env["HOME"] = dir.path().string();
    o.env["XDG_DATA_HOME"] = (dir.path() / "data").string();
    ASSERT_EQ(run_pomki({"init", "fresh"}, o).status, 0);
    // The starter never exits: it must still be running, silently, when stopped.
    o.timeout = std::chrono::seconds(3);
    auto r = run_pomki({mode, "fresh"}, o);
    EXPECT_TRUE(r.timed_out) << mode << ": status " << r.status << "\n" << r.err;
    EXPECT_EQ(r.err.find("[pomki]"), std::string::npos) << mode << ":\n" << r.err;
  }
}

}  // namespace

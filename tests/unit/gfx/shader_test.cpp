// Post-process shaders: uniform parsing and the script functions without a
// window; loading, uniforms and rebuilding on a hidden window's GL context,
// read back by drawing a texture through the active shader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <raylib.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "gfx/shader.hpp"
#include "gfx/gfx_lua.hpp"
#include "gfx/shader_lua.hpp"
#include "support/window.hpp"
#include "support/lua_fixture.hpp"
#include "support/memory_fs.hpp"

using testing::HasSubstr;
using shader::ShaderValue;
using testing_support::MemoryFs;

namespace {

// Runs f and returns what it wrote to stderr. GoogleTest allows one stderr capture at a time, so
// calls must not be nested.
template <class F>
std::string stderr_of(F&& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// Builds the value a table uniform should parse to, taking the size from the list; keep to two,
// three or four numbers.
ShaderValue vec(std::initializer_list<float> xs) {
  ShaderValue v;
  v.size = static_cast<int>(xs.size());
  int i = 0;
  for (float x : xs) v.v[i++] = x;
  return v;
}

// ---------------------------------------------------------------------------
// Parsing, on a plain Lua state.

class ShaderParse : public lua_fixture::LuaTest {};

// The table fixes the order of the checks: the length comes first, so {7} fails on its count, and
// then the elements from index 1, stopping at the first that will not convert. A numeric string is
// accepted as an element but not as the whole value.
TEST_F(ShaderParse, ValuesAndEveryMessage) {
  const std::string not_value = "shader_uniform: value must be a number or 2/3/4-length table";
  struct Case {
    const char* expr;
    // The alternative held decides the expected outcome: a ShaderValue means success, a string is
    // the exact error text.
    std::variant<ShaderValue, std::string> want;
  } cases[] = {
      {"3", ShaderValue::of(3)},
      {"-0.25", ShaderValue::of(-0.25f)},
      {"{320, 180}", vec({320, 180})},
      {"{1, 2, 3}", vec({1, 2, 3})},
      {"{0.25, 0.5, 0.75, 1}", vec({0.25f, 0.5f, 0.75f, 1})},
      {"{'1.5', '2'}", vec({1.5f, 2})},  // numeric strings inside a table are numbers
      {"{1, 2, 3, 4, 5}", "shader_uniform: table must have 2, 3, or 4 numbers, got 5"},
      {"{x = 1, y = 2}", "shader_uniform: table must have 2, 3, or 4 numbers, got 0"},
      {"{7}", "shader_uniform: table must have 2, 3, or 4 numbers, got 1"},
      {"{}", "shader_uniform: table must have 2, 3, or 4 numbers, got 0"},
      {"{1, 'abc'}", "shader_uniform: reading index 2: error converting Lua string to f32"},
      {"{true, 1}", "shader_uniform: reading index 1: error converting Lua boolean to f32"},
      {"{1, 2, {}}", "shader_uniform: reading index 3: error converting Lua table to f32"},
      // The raw length and raw elements: metamethods are not consulted.
      {"setmetatable({}, {__len = function() return 2 end, __index = function() return 1 end})",
       "shader_uniform: table must have 2, 3, or 4 numbers, got 0"},
      {"'1.5'", not_value},
      {"nil", not_value},
      {"true", not_value},
      {"print", not_value},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(lua::load(L, std::string("return ") + c.expr, "t"));
    // Leaves the expression's value on top of the stack, where index -1 reads it. It is popped
    // before the checks, so each case starts from the same stack height.
    ASSERT_TRUE(lua::pcall(L, 0, 1));
    auto got = shader::parse_uniform(L, -1);
    lua_pop(L, 1);
    if (const auto* value = std::get_if<ShaderValue>(&c.want)) {
      ASSERT_TRUE(got) << c.expr << ": " << got.error().display();
      EXPECT_EQ(got->size, value->size) << c.expr;
      EXPECT_TRUE(*got == *value) << c.expr;
      // raylib numbers FLOAT, VEC2, VEC3 and VEC4 consecutively, so size 3 gives FLOAT + 2, which
      // is VEC3.
      EXPECT_EQ(got->uniform_type(), SHADER_UNIFORM_FLOAT + value->size - 1) << c.expr;
    } else {
      ASSERT_FALSE(got) << c.expr;
      EXPECT_EQ(got.error().display(), std::get<std::string>(c.want)) << c.expr;
    }
  }
}

// ---------------------------------------------------------------------------
// The script functions and the requests they queue; nothing here compiles.

class ShaderLua : public lua_fixture::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    // The script functions and the test share one manager, so the test can carry out and inspect
    // what a script queued.
    ASSERT_TRUE(gfx::register_session_api(L, manager));
  }
  // What carrying out this frame's requests prints.
  std::string apply() {
    // Script calls only queue work; apply_pending does it. These tests call it by hand to stand
    // for the end of a frame.
    return stderr_of([&] { manager->apply_pending(*fs); });
  }
  std::shared_ptr<shader::ShaderManager> manager = std::make_shared<shader::ShaderManager>();
};

TEST_F(ShaderLua, ArgumentErrorsReachTheScript) {
  struct Case {
    const char* code;
    const char* error;
  } cases[] = {
      {"gfx.shader_uniform('scale', {1, 2, 3, 4, 5})", "shader_uniform: table must have 2, 3, or 4 numbers, got 5"},
      {"gfx.shader_uniform('scale', '1.5')", "shader_uniform: value must be a number or 2/3/4-length table"},
      {"gfx.shader_uniform('scale')", "shader_uniform: value must be a number or 2/3/4-length table"},
      {"gfx.shader_uniform(1, 2)", "bad argument #1 to 'gfx.shader_uniform' (string expected, got number)"},
      {"gfx.shader_set(true)", "error converting Lua boolean to string"},
      {"gfx.shader_set({})", "error converting Lua table to string"},
  };
  // Matched as a substring, so text that Lua adds around the message, such as a chunk position,
  // does not matter.
  for (const auto& c : cases) EXPECT_THAT(fails(c.code), HasSubstr(c.error)) << c.code;
  // A rejected uniform queues nothing; none of this asked for a shader.
  EXPECT_EQ(apply(), "");
  EXPECT_EQ(manager->active_shader(), nullptr);
}

// The file system holds no shaders, so each name that is looked up prints its not-found line, and
// that line shows which request survived. Numbers become text as names, while nil or no argument
// cancels an earlier request of the same frame.
TEST_F(ShaderLua, TheLastRequestOfAFrameWins) {
  struct Case {
    const char* code;
    const char* printed;  // by apply_pending: the not-found message of the name asked for
  } cases[] = {
      {"gfx.shader_set('crt')", "[pomki] shader 'crt': no shaders/crt.fs (or _es.fs) found\n"},
      {"gfx.shader_set(12)", "[pomki] shader '12': no shaders/12.fs (or _es.fs) found\n"},
      {"gfx.shader_set(1.5)", "[pomki] shader '1.5': no shaders/1.5.fs (or _es.fs) found\n"},
      {"gfx.shader_set('crt'); gfx.shader_set('wave')",
       "[pomki] shader 'wave': no shaders/wave.fs (or _es.fs) found\n"},
      {"gfx.shader_set('crt'); gfx.shader_set(nil)", ""},
      {"gfx.shader_set('crt'); gfx.shader_set()", ""},
      {"gfx.shader_uniform('t', 1)", ""},
  };
  for (const auto& c : cases) {
    ok(c.code);
    EXPECT_EQ(apply(), c.printed) << c.code;
    // The first call used up the request; if it stayed queued, the message would be printed again
    // every frame.
    EXPECT_EQ(apply(), "") << c.code << ": carried out once";
  }
}

TEST_F(ShaderLua, SourcesThatAreNotUtf8AreRefused) {
  // The text before the bad byte is 18 characters long, bytes 0 to 17, hence the offset 18 in the
  // message.
  fs->files["shaders/bad.fs"] = "void main() {} // \xff";
  fs->files["shaders/badvs.fs"] = "void main() {}";
  // 0xC3 opens a two-byte sequence and "(" cannot continue one, so the error is at byte 0. The
  // fragment file is valid, which leaves the vertex file as the one refused.
  fs->files["shaders/badvs.vs"] = "\xc3(";
  ok("gfx.shader_set('bad')");
  EXPECT_EQ(apply(), "[pomki] shader 'bad': fragment source not valid utf-8: invalid utf-8 sequence at byte 18\n");
  ok("gfx.shader_set('badvs')");
  EXPECT_EQ(apply(), "[pomki] shader 'badvs': vertex source not valid utf-8: invalid utf-8 sequence at byte 0\n");
  EXPECT_EQ(manager->active_shader(), nullptr);
}

// es_first only changes which file is tried first; the other still serves when the preferred one
// is absent. "../up" must find nothing although a file is stored under that very path, so the name
// itself is refused, as is an empty one.
TEST(ShaderSources, PlainFileFirstOnDesktopEsFileFirstForGlslEs) {
  MemoryFs fs;
  fs.files["shaders/both.fs"] = "plain";
  fs.files["shaders/both_es.fs"] = "es";
  fs.files["shaders/only_es.fs"] = "es only";
  fs.files["shaders/vsonly.vs"] = "vertex only";
  fs.files["shaders/../up.fs"] = "outside";
  struct Case {
    const char* name;
    const char* ext;
    bool es_first;
    const char* path;  // nullptr: none found
  } cases[] = {
      {"both", "fs", false, "shaders/both.fs"},   {"both", "fs", true, "shaders/both_es.fs"},
      {"only_es", "fs", false, "shaders/only_es.fs"}, {"only_es", "fs", true, "shaders/only_es.fs"},
      {"vsonly", "vs", true, "shaders/vsonly.vs"}, {"vsonly", "fs", false, nullptr},
      {"both", "vs", false, nullptr},             {"../up", "fs", false, nullptr},
      {"", "fs", false, nullptr},
  };
  for (const auto& c : cases) {
    auto got = shader::read_with_fallback(fs, c.name, c.ext, c.es_first);
    if (!c.path) {
      // The streamed text is evaluated only when the check fails, which is when got holds a file,
      // so reading its path there is valid. The continue keeps the lines below from reading an
      // empty result.
      EXPECT_FALSE(got) << c.name << "." << c.ext << " found " << got->path;
      continue;
    }
    ASSERT_TRUE(got) << c.name << "." << c.ext;
    EXPECT_EQ(got->path, c.path);
    EXPECT_EQ(got->bytes, *fs.files[c.path]);
  }
  EXPECT_FALSE(shader::kPreferEs) << "a desktop build reads the plain files first";
}

// ---------------------------------------------------------------------------
// Real programs on a hidden window.

const char* kTint = R"(#version 330
in vec2 fragTexCoord;
in vec4 fragColor;
uniform sampler2D texture0;
uniform vec3 tint;
out vec4 finalColor;
void main() { finalColor = vec4(texture(texture0, fragTexCoord).rgb * tint, 1.0); }
)";
// The same with the tint's channels reversed.
const char* kTintReversed = R"(#version 330
in vec2 fragTexCoord;
uniform sampler2D texture0;
uniform vec3 tint;
out vec4 finalColor;
void main() { finalColor = vec4(texture(texture0, fragTexCoord).rgb * tint.bgr, 1.0); }
)";
// Reads neither texture nor uniform, so any picture drawn through it comes out pure green.
const char* kGreen = R"(#version 330
out vec4 finalColor;
void main() { finalColor = vec4(0.0, 1.0, 0.0, 1.0); }
)";
// The vec4 call is never closed, a syntax error that fails at the compile step, unlike the pair
// below.
const char* kBroken = "#version 330\nout vec4 finalColor;\nvoid main() { finalColor = vec4(1.0 }\n";
// Both stages compile, but they disagree on a uniform's type: the link fails.
const char* kClashVs = R"(#version 330
in vec3 vertexPosition;
uniform mat4 mvp;
uniform float clash;
void main() { gl_Position = mvp * vec4(vertexPosition * clash, 1.0); }
)";
const char* kClashFs = R"(#version 330
uniform vec2 clash;
out vec4 finalColor;
void main() { finalColor = vec4(clash, 0.0, 1.0); }
)";

// Each test gets its own manager, file system and two 4 by 4 targets: source_ is the picture drawn
// and out_ receives it through the active shader. The window is shared by the whole suite.
class ShaderGpu : public testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::ensure_window(); }
  void SetUp() override {
    // The load calls below need a GL context. A failed ASSERT here skips the test body, but
    // GoogleTest still runs TearDown().
    ASSERT_TRUE(IsWindowReady()) << "no window on the test display";
    source_ = LoadRenderTexture(4, 4);
    out_ = LoadRenderTexture(4, 4);
    BeginTextureMode(source_);
    // White makes each texture channel 1.0, so the tint shader's output is the tint itself and can
    // be read straight off the pixel.
    ClearBackground(WHITE);
    EndTextureMode();
  }
  void TearDown() override {
    UnloadRenderTexture(source_);
    UnloadRenderTexture(out_);
  }

  // A white picture drawn through the active shader (untouched without one).
  Color seen() {
    BeginTextureMode(out_);
    // Black tells an undrawn target from the white picture.
    ClearBackground(BLACK);
    const Shader* program = manager.active_shader();
    if (program) BeginShaderMode(*program);
    DrawTexture(source_.texture, 0, 0, WHITE);
    // Must come before the texture mode ends: raylib batches draws, and ending shader mode flushes
    // the quad while the program is still bound.
    if (program) EndShaderMode();
    EndTextureMode();
    Image img = LoadImageFromTexture(out_.texture);
    // The picture is one flat colour, so any pixel will do, and it does not matter that render
    // textures are stored upside down.
    Color c = GetImageColor(img, 1, 1);
    UnloadImage(img);
    return c;
  }
  std::string apply() {
    return stderr_of([&] { manager.apply_pending(fs); });
  }
  // The return value is taken up by the captured text, so the manager's answer comes back through
  // rebuilt.
  std::string reload(bool& rebuilt) {
    return stderr_of([&] { rebuilt = manager.reload_if_changed(fs); });
  }

  MemoryFs fs;
  shader::ShaderManager manager;
  // Zeroed so that TearDown() is harmless after an early exit from SetUp(): raylib skips a render
  // texture whose id is 0.
  RenderTexture2D source_{};
  RenderTexture2D out_{};
};

// c is expanded several times, so EXPECT_RGB(seen(), ...) draws and reads back again for each
// channel. Pass only expressions that can be repeated without changing the result. The int casts
// print channels as numbers, not characters.
#define EXPECT_RGB(c, R, G, B)                                                           \
  EXPECT_TRUE((c).r == (R) && (c).g == (G) && (c).b == (B))                              \
      << "got (" << int((c).r) << "," << int((c).g) << "," << int((c).b) << ")"

TEST_F(ShaderGpu, UniformsSentWithTheSetApplyInTheSameFrameAndAreCached) {
  fs.save("shaders/tint.fs", kTint);
  // The uniforms are queued before any program exists, so apply_pending has to load the shader
  // first and send them afterwards.
  manager.request_set("tint");
  manager.queue_uniform("tint", vec({1, 0, 1}));
  manager.queue_uniform("unused", ShaderValue::of(2));  // not in the program: ignored, still cached
  EXPECT_EQ(apply(), "");
  ASSERT_NE(manager.active_shader(), nullptr);
  EXPECT_RGB(seen(), 255, 0, 255);
  ASSERT_NE(manager.uniform_cache(), nullptr);
  EXPECT_EQ(manager.uniform_cache()->size(), 2u);
  EXPECT_TRUE(manager.uniform_cache()->at("unused") == ShaderValue::of(2));

  // With no new set request, the uniform goes to the program already running and replaces its
  // cached value.
  manager.queue_uniform("tint", vec({0, 1, 0}));
  apply();
  EXPECT_RGB(seen(), 0, 255, 0);
  EXPECT_TRUE(manager.uniform_cache()->at("tint") == vec({0, 1, 0}));

  // Setting the same name again rebuilds it from its files with an empty cache.
  manager.request_set("tint");
  apply();
  // An explicit set starts afresh, unlike a rebuild after a save, which keeps the cache. GL starts
  // uniforms at zero, so the unsent tint turns the picture black.
  EXPECT_TRUE(manager.uniform_cache()->empty());
  EXPECT_RGB(seen(), 0, 0, 0);

  // The clear takes effect before the uniform is sent, so the value finds no program and the
  // picture is drawn unshaded.
  manager.request_clear();
  manager.queue_uniform("tint", vec({1, 1, 1}));
  apply();
  EXPECT_EQ(manager.active_shader(), nullptr);
  EXPECT_RGB(seen(), 255, 255, 255);
}

TEST_F(ShaderGpu, UniformsSentWithoutAShaderAreLost) {
  fs.save("shaders/tint.fs", kTint);
  manager.queue_uniform("tint", vec({1, 1, 1}));
  // This apply uses up the queued uniform with no shader to give it to. It is not held back for
  // the set that follows, so the tint stays at GL's zero and the picture is black.
  apply();
  manager.request_set("tint");
  apply();
  EXPECT_TRUE(manager.uniform_cache()->empty());
  EXPECT_RGB(seen(), 0, 0, 0);
}

TEST_F(ShaderGpu, TheEsFileServesWhenItIsTheOnlyOne) {
  // The request names "green" without the suffix; the desktop build looks for green.fs first and
  // falls back to this file.
  fs.save("shaders/green_es.fs", kGreen);
  manager.request_set("green");
  EXPECT_EQ(apply(), "");
  EXPECT_RGB(seen(), 0, 255, 0);
}

TEST_F(ShaderGpu, AMissingOrBrokenShaderAskedForByName) {
  fs.save("shaders/green.fs", kGreen);
  fs.save("shaders/broken.fs", kBroken);
  // Both stages are stored under one name, so the request loads them as a pair and the failure
  // comes from the link, not from either compile.
  fs.save("shaders/unlinkable.vs", kClashVs);
  fs.save("shaders/unlinkable.fs", kClashFs);
  manager.request_set("green");
  apply();
  // A compile failure keeps what was running.
  manager.request_set("broken");
  // Only this line is matched, as other log output may be captured with it.
  EXPECT_THAT(apply(), HasSubstr("[pomki] shader 'broken': compile/link failed (see GL log above)\n"));
  ASSERT_NE(manager.active_shader(), nullptr);  // still green, as the picture shows
  // Active shader and picture are both checked: a non-null pointer alone would not show that it is
  // still the green program.
  EXPECT_RGB(seen(), 0, 255, 0);
  manager.request_set("unlinkable");
  EXPECT_THAT(apply(), HasSubstr("[pomki] shader 'unlinkable': compile/link failed (see GL log above)\n"));
  ASSERT_NE(manager.active_shader(), nullptr);  // still green, as the picture shows
  EXPECT_RGB(seen(), 0, 255, 0);
  // A missing one leaves no shader at all.
  manager.request_set("nothing");
  EXPECT_EQ(apply(), "[pomki] shader 'nothing': no shaders/nothing.fs (or _es.fs) found\n");
  EXPECT_EQ(manager.active_shader(), nullptr);
}

// Follows one shader through its file's life: unchanged, changed, broken, fixed and deleted.
// reload_if_changed returns true when the active shader was replaced or removed, and false when it
// stays as it was, even if a build was tried and failed.
TEST_F(ShaderGpu, RebuildsOnSaveKeepingUniformsAndSurvivesABrokenSave) {
  fs.save("shaders/tint.fs", kTint);
  manager.request_set("tint");
  manager.queue_uniform("tint", vec({1, 0, 0}));
  apply();
  EXPECT_RGB(seen(), 255, 0, 0);
  // Starts as true, so the false expected below must come from the call.
  bool rebuilt = true;
  EXPECT_EQ(reload(rebuilt), "");
  EXPECT_FALSE(rebuilt) << "nothing changed";

  // The cached uniform reaches the rebuilt program without being sent again.
  fs.save("shaders/tint.fs", kTintReversed);
  EXPECT_EQ(reload(rebuilt), "");
  EXPECT_TRUE(rebuilt);
  // The cached tint (1, 0, 0) read as .bgr is (0, 0, 1). Blue therefore shows both that the new
  // source runs and that it received the old value.
  EXPECT_RGB(seen(), 0, 0, 255);

  // A broken save is reported once and the previous program runs on with its uniforms.
  fs.save("shaders/tint.fs", kBroken);
  EXPECT_THAT(reload(rebuilt), HasSubstr("[pomki] shader 'tint': compile/link failed (see GL log above)\n"));
  EXPECT_FALSE(rebuilt);
  EXPECT_RGB(seen(), 0, 0, 255);
  // No save in between, so the broken text must not be built or reported again on each poll.
  EXPECT_EQ(reload(rebuilt), "");
  EXPECT_FALSE(rebuilt);

  // Fixing it rebuilds, still with the uniform.
  fs.save("shaders/tint.fs", kTint);
  EXPECT_EQ(reload(rebuilt), "");
  EXPECT_TRUE(rebuilt);
  // Red, not blue: the first version of the source is back, and the cached tint came through the
  // failed build as well.
  EXPECT_RGB(seen(), 255, 0, 0);
  EXPECT_TRUE(manager.uniform_cache()->at("tint") == vec({1, 0, 0}));

  // Deleting the file removes the shader; nothing is left to watch.
  fs.files.erase("shaders/tint.fs");
  EXPECT_EQ(reload(rebuilt), "[pomki] shader 'tint': no shaders/tint.fs (or _es.fs) found\n");
  // Losing the shader counts as a change, so the answer is true although nothing was built.
  EXPECT_TRUE(rebuilt);
  EXPECT_EQ(manager.active_shader(), nullptr);
  // With no active shader there is no file to look for, so the not-found line is not repeated.
  EXPECT_EQ(reload(rebuilt), "");
  EXPECT_FALSE(rebuilt);
}

}  // namespace

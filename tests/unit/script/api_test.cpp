/*
 * Checks how C++ functions become Lua globals: the order in which setup_api builds its tables, the
 * checks and conversions around each call, functions that live as long as a Scope, and the
 * printing of callback errors. Tests install functions, run Lua snippets through the fixture's ok,
 * fails and eval, and compare error texts. The factory found in _pomki_wrap at the moment of an
 * install or bind wraps that function for good, so the order of assignments and installs matters.
 * The later fixtures install one function under the built-in factory and under a Lua one that
 * forwards to it, and demand equal outcomes.
 */
#include "script/api.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/lua_fixture.hpp"

namespace {

using lua_fixture::LuaTest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A module's table setup runs right after the wrapper factory, before the
// script layer's own tables; its failure is setup_api's.
TEST(SetupApi, ModuleTablesComeAfterTheFactoryAndBeforeTheEngineTable) {
  // Static, so the lambda below can use it without a capture; cleared because a static keeps its
  // text when the test is repeated in one process.
  static std::string seen;
  seen.clear();
  const api::TableSetup record = [](lua_State* L) -> Status {
    // Records the type of each global at the moment the setup runs: nil for a table means that the
    // script layer hasn't created it yet.
    for (const char* g : {"_pomki_wrap", "sfx", "pomki", "util"}) {
      const int type = lua::raw_get_global(L, g);
      // raw_get_global leaves the value on the stack. It is popped at once, so the setup hands the
      // stack back as it found it.
      lua_pop(L, 1);
      seen += fmt::format("{}={} ", g, lua_typename(L, type));
    }
    lua_newtable(L);
    lua_setglobal(L, "mine");
    return {};
  };
  const api::TableSetup failing = [](lua_State*) -> Status { return Error::lua("no room"); };
  assets::State L = assets::new_state();
  // The same setup twice, so the text must appear twice: each entry of the list runs, and all of
  // them run before sfx, pomki and util exist.
  const api::TableSetup both[] = {record, record};
  ASSERT_TRUE(api::setup_api(L.get(), false, both));
  EXPECT_EQ(seen, "_pomki_wrap=function sfx=nil pomki=nil util=nil _pomki_wrap=function sfx=nil pomki=nil util=nil ");
  EXPECT_EQ(lua::raw_get_global(L.get(), "mine"), LUA_TTABLE);
  lua_pop(L.get(), 1);
  EXPECT_EQ(lua_gettop(L.get()), 0);

  // A separate state, because the first one already holds the tables. The failing setup is first
  // in the list, so any text in seen would mean that the list went on after the error.
  assets::State other = assets::new_state();
  const api::TableSetup broken[] = {failing, record};
  seen.clear();
  Status s = api::setup_api(other.get(), false, broken);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().display(), Error::lua("no room").display());
  EXPECT_EQ(seen, "");  // nothing after the failure runs
  EXPECT_EQ(lua_gettop(other.get()), 0);
}

TEST(SetupApi, DevFlagBecomesIsDev) {
  for (bool dev : {false, true}) {
    // A new state for each value, so the table read below was made with this flag.
    assets::State L = assets::new_state();
    ASSERT_TRUE(api::setup_api(L.get(), dev, {}));
    lua_getglobal(L.get(), "pomki");
    lua_getfield(L.get(), -1, "IS_DEV");
    EXPECT_EQ(lua_toboolean(L.get(), -1) != 0, dev);
  }
}

TEST_F(LuaTest, MeasureTextPlaceholder) {
  // The size is 0 by 0 whatever the text. The number 12 is taken as a string, as Lua converts
  // numbers, while a table has no such conversion and raises an error.
  ok("local w, h = pomki.measure_text('abc') assert(w == 0 and h == 0)\n"
     "assert(select('#', pomki.measure_text(12)) == 2)");
  EXPECT_THAT(fails("pomki.measure_text({})"),
              StartsWith("bad argument #1 to `pomki.measure_text`: error converting Lua table to string\n"));
}

// Engine functions installed through the wrapper, as the register_* installers do.
class WrapTest : public LuaTest {
 protected:
  // The base SetUp runs first, so the functions are added to a state that is already prepared.
  void SetUp() override {
    LuaTest::SetUp();
    // Keeps the first and last arguments in last, so a test can see both that the call got through
    // and how the values were converted.
    ASSERT_TRUE(api::set_function(L, "gfx", "rect", {"number", "number", "number", "number", "number"},
                                  [this](float x, float, float, float, std::int32_t c) {
                                    last = std::to_string(x) + " " + std::to_string(c);
                                  }));
    // Gives its argument back, which shows that results pass through the wrapper.
    ASSERT_TRUE(api::set_function(L, "input", "set_mouse_visible", {"boolean"}, [](bool v) { return v; }));
    ASSERT_TRUE(api::set_function(L, "pomki", "save", {"table"}, []() {}));
    // A function that takes the lua_State handles the stack itself and returns its number of
    // results. Its first parameter is declared "any" and so accepts nil.
    ASSERT_TRUE(api::set_function(L, "music", "play", {"any", "string"}, [](lua_State*) { return 0; }));
  }
  // Text of the latest gfx.rect call that passed its checks; a refused call leaves it unchanged.
  std::string last;
};

// The check goes by Lua's type names without converting: '1' is no number and 1 is no boolean. A
// missing argument is reported as nil.
TEST_F(WrapTest, DeclaredTypesAreCheckedAtTheCallersLine) {
  struct Case {
    const char* call;
    const char* message;
  };
  const Case cases[] = {
      {"gfx.rect(1, 2, 3, 4)", "bad argument #5 to 'gfx.rect' (number expected, got nil)"},
      {"gfx.rect('1', 2, 3, 4, 5)", "bad argument #1 to 'gfx.rect' (number expected, got string)"},
      {"input.set_mouse_visible(nil)", "bad argument #1 to 'input.set_mouse_visible' (boolean expected, got nil)"},
      {"input.set_mouse_visible(1)", "bad argument #1 to 'input.set_mouse_visible' (boolean expected, got number)"},
      {"pomki.save('x')", "bad argument #1 to 'pomki.save' (table expected, got string)"},
      {"pomki.save()", "bad argument #1 to 'pomki.save' (table expected, got nil)"},
      {"music.play(nil, 5)", "bad argument #2 to 'music.play' (string expected, got number)"},
  };
  for (const Case& c : cases) {
    std::string e = fails(std::string("local pad = 0\n") + c.call);
    EXPECT_THAT(e, StartsWith(std::string("runtime error: [string \"t\"]:2: ") + c.message + "\nstack traceback:"))
        << c.call;
  }
  // The sixth argument is beyond the declared types and is ignored. std::to_string writes six
  // decimals, so 1.5 becomes "1.500000".
  ok("gfx.rect(1.5, 0, 0, 0, 7, 'extra')");
  EXPECT_EQ(last, "1.500000 7");
  ok("assert(input.set_mouse_visible(false) == false)\nmusic.play({}, 'x')");
}

TEST_F(WrapTest, IntegerParametersRaiseConversionErrors) {
  // 2^40 is a number, so it passes the declared type, but it is above 2147483647, the largest
  // 32-bit value, and the conversion raises the error. Such messages quote the name in backticks
  // and start without a position; the line appears just in the traceback.
  std::string e = fails("gfx.rect(0, 0, 0, 0, 2^40)");
  EXPECT_THAT(e, StartsWith("bad argument #5 to `gfx.rect`: error converting Lua number to i32 (out of range)\n"
                            "stack traceback:\n"));
  EXPECT_THAT(e, HasSubstr("[string \"t\"]:1:"));
}

TEST_F(LuaTest, ReplacingTheFactoryChangesLaterWraps) {
  // Wrapped before the factory is replaced, so it must keep its plain behaviour below.
  ASSERT_TRUE(api::set_function(L, "sfx", "before", {"string"}, [](std::string) { return 1; }));
  // The new factory puts a tag made from the name and types in front of the real results, so a
  // call shows which factory wrapped it and what that factory was given.
  ok("_pomki_wrap = function(raw, name, ...) local types = {...}\n"
     "  return function(...) return name .. ':' .. table.concat(types, ','), raw(...) end end");
  ASSERT_TRUE(api::set_function(L, "sfx", "after", {"string", "any"}, [](std::string) { return 2; }));
  ok("assert(sfx.before('x') == 1)\n"
     "local tag, v = sfx.after('x') assert(tag == 'sfx.after:string,any' and v == 2, tag)");
  // The factory is looked up at each install, so a value that isn't a function makes the install
  // fail. The failure must also leave the stack empty.
  ok("_pomki_wrap = 5");
  Status s = api::set_function(L, "sfx", "broken", {}, []() {});
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().display(), "error converting Lua number to function");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaTest, UndeclaredTypesFollowTheParameters) {
  // The functions from this factory return the types they were declared with and never call the
  // raw function.
  ok("_pomki_wrap = function(raw, name, ...) local types = {...}\n"
     "  return function() return table.concat(types, ',') end end");
  // Without a list, the types come from the C++ parameters: std::string gives string, bool gives
  // boolean, and the floating-point and integer kinds all give number.
  ASSERT_TRUE(api::set_function(L, "sfx", "all",
                                [](std::string, bool, float, double, std::int32_t, std::uint32_t) {}));
  // The lua_State isn't an argument from Lua, so it adds no type.
  ASSERT_TRUE(api::set_function(L, "sfx", "stateful", [](lua_State*, bool) { return 0; }));
  ASSERT_TRUE(api::set_function(L, "sfx", "none", []() {}));
  ok("assert(sfx.all() == 'string,boolean,number,number,number,number', sfx.all())\n"
     "assert(sfx.stateful() == 'boolean', sfx.stateful())\n"
     "assert(sfx.none() == '')");
  // bind derives the types in the same way as set_function.
  api::Scope scope(L);
  ASSERT_TRUE(scope.bind("gfx", "spr_ex", [](std::int32_t, float, float, bool, bool) {}));
  ok("assert(gfx.spr_ex() == 'number,number,number,boolean,boolean', gfx.spr_ex())");
}

TEST_F(LuaTest, ScopesBindFreshFunctionsAndInvalidateThem) {
  int frames = 0;
  // _draw keeps the bound function in a global, so it can be called later when its scope is gone.
  // _update goes through the gfx table instead.
  ok("seen = {}\n"
     "function _draw(dt) seen[#seen + 1] = gfx.ping(dt); saved = gfx.ping end\n"
     "function _update(dt) return gfx.ping(dt) end");
  // Each pass binds a new function. With dt at 0.5 and frames raised before the sum, the results
  // are 0.5 + 1 = 1.5 and 0.5 + 2 = 2.5. The lambda holds frames by reference, so frames is
  // declared outside the scopes.
  for (int i = 0; i < 2; ++i) {
    api::Scope scope(L);
    ASSERT_TRUE(scope.bind("gfx", "ping", {"number"}, [&frames](double dt) { return dt + ++frames; }));
    lua_getglobal(L, "_draw");
    lua::Ref draw = lua::Ref::pop(L);
    ASSERT_TRUE(scope.call(draw, 0.5));
  }
  ok("assert(seen[1] == 1.5 and seen[2] == 2.5)");
  // Outside a scope the saved and the table's function are both dead.
  const std::string dead = "a destructed callback or destructed userdata method was called\nstack traceback:\n";
  EXPECT_THAT(fails("saved(1)"), StartsWith(dead));
  {
    // A new scope brings back just what it binds itself: gfx.ping, left in the table by the ended
    // scope, stays dead while sfx.play is live.
    api::Scope update(L);
    ASSERT_TRUE(update.bind("sfx", "play", {"string"}, [](std::string) {}));
    Status s = update.call(lua::global_function(L, "_update"), 0.1);
    ASSERT_FALSE(s);
    EXPECT_THAT(s.error().display(), StartsWith(dead));
  }
  // Still 2: the dead calls raised their error without reaching the lambda.
  EXPECT_EQ(frames, 2);
}

TEST_F(LuaTest, ScopeFollowsTheGlobalTable) {
  // The script swaps the gfx table for its own before the bind and keeps the earlier one as old.
  ok("old = gfx; gfx = {}\nfunction _draw() called = true end");
  {
    api::Scope scope(L);
    ASSERT_TRUE(scope.bind("gfx", "pixel", {"number"}, [](double) {}));
    ASSERT_TRUE(scope.call(lua::global_function(L, "_draw"), 0));
  }
  // bind looked up the global by name at that moment, so the function went into the script's table
  // and old was left alone.
  ok("assert(called and type(gfx.pixel) == 'function' and old.pixel == nil)");
  ok("called = false; gfx = 3");
  api::Scope scope(L);
  // With gfx a number there is no table to bind into, and the failure is reported at once.
  Status bound = scope.bind("gfx", "pixel", {"number"}, [](double) {});
  ASSERT_FALSE(bound);
  EXPECT_EQ(bound.error().display(), "error converting Lua number to table");
  // After a failed bind the scope returns that same error instead of running the callback, so a
  // script can't start with some of its functions absent. The flag checked below stays false.
  Status s = scope.call(lua::global_function(L, "_draw"), 0);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().display(), "error converting Lua number to table");
  ok("assert(called == false)");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST(RecordErr, PrintsEachNewErrorOnce) {
  // Memory kept by the caller between calls: the last error text with its callback's name in
  // front.
  std::optional<std::string> last;
  ::testing::internal::CaptureStderr();
  api::record_err("_update", Status{}, last);
  api::record_err("_update", Error::lua("runtime error: boom"), last);
  // The same text from the same callback again, as would happen on each frame, prints nothing.
  api::record_err("_update", Error::lua("runtime error: boom"), last);
  // A success prints nothing and doesn't clear last, which still holds the error of _update below.
  api::record_err("_draw", Status{}, last);
  std::string first = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(first, "[pomki] _update: runtime error: boom\n");
  EXPECT_EQ(last, "_update: runtime error: boom");
  ::testing::internal::CaptureStderr();
  // The message is the same, but the name of the callback is part of the comparison, so this
  // counts as new.
  api::record_err("_draw", Error::lua("runtime error: boom"), last);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[pomki] _draw: runtime error: boom\n");
  EXPECT_EQ(last, "_draw: runtime error: boom");
}

}  // namespace

namespace {

// gfx.f under the built-in factory (kept as `native`) and under a script's
// factory that hands every call on to it (kept as `scripted`): both must
// raise the same texts at the same places and return the same values.
class NativeChecks : public LuaTest {
 protected:
  // The first install must come before _pomki_wrap is replaced, or both names would get the
  // scripted form. The forwarding factory is still in place when a test body starts.
  void SetUp() override {
    LuaTest::SetUp();
    install();
    ok("native = gfx.f\n"
       "builtin = _pomki_wrap\n"
       "_pomki_wrap = function(...) return builtin(...) end");
    install();
    ok("scripted = gfx.f");
  }
  // Declares one parameter for each type name and returns the stack height, which shows how many
  // arguments reached the raw function.
  void install() {
    ASSERT_TRUE(api::set_function(
        L, "gfx", "f", {"number", "string", "boolean", "table", "function", "any", "nil", "userdata", "thread"},
        [](lua_State* L) {
          lua_pushinteger(L, lua_gettop(L));
          return 1;
        }));
  }
  // The outcome of code with F standing for one of the two: its error text
  // up to the traceback, or what it returned.
  std::string outcome(std::string code, const char* f) {
    // Replaces each capital F, including one passed as an argument. The loop ends because neither
    // name contains that letter; a case must not use it for anything else.
    for (std::size_t at; (at = code.find('F')) != std::string::npos;) code.replace(at, 1, f);
    std::string e = fails("result = nil local pad = 0\n" + code);
    // The traceback is cut off because the scripted form has an extra Lua function in its call
    // chain.
    if (!e.empty()) return "error: " + e.substr(0, e.find("\nstack traceback:"));
    return "returned " + eval("result");
  }
};

TEST_F(NativeChecks, RaiseAndReturnAsTheFactorysClosures) {
  // Nine values that satisfy the nine declared types in order; the two nils stand for "any" and
  // "nil".
  const char* all = "1, 'a', true, {}, print, nil, nil, io.stdout, coroutine.create(print)";
  // Calls with too few, wrong and extra arguments, from a nested function, from a coroutine and
  // straight from pcall, where the caller is not a line of Lua.
  const std::string cases[] = {
      "F()",
      "F(1, 2)",
      "F(1, 'a', nil)",
      "F(1, 'a', false, {}, F, 'anything', 5)",
      "F(1, 'a', false, {}, F, 'anything', nil, {})",
      std::string("result = F(") + all + ")",
      std::string("result = F(") + all + ", 'extra', 'more')",
      "error(select(2, pcall(F, 'x')), 0)",
      "local function g()\n  local x = F(1)\n  return x\nend\ng()",
      "coroutine.wrap(function()\n  F(1, 'a', true, 'no table')\nend)()",
      "result = select(2, pcall(F))",
  };
  for (const std::string& c : cases) {
    const std::string native = outcome(c, "native");
    EXPECT_EQ(native, outcome(c, "scripted")) << c;
  }
  // Equal outcomes could both be wrong, so two are also compared with fixed texts. In the second,
  // nine arguments and one extra give 10: extra arguments are passed on.
  EXPECT_EQ(outcome("F(1, 2)", "native"),
            "error: runtime error: [string \"t\"]:2: bad argument #2 to 'gfx.f' (string expected, got number)");
  EXPECT_EQ(outcome(std::string("result = F(") + all + ", 'extra')", "native"), "returned 10");
}

TEST_F(NativeChecks, OnlyTheBuiltInFactoryIsReplacedByNativeChecks) {
  // A Lua closure can be dumped, an engine function cannot.
  const char* native_test = "not pcall(string.dump, gfx.f)";
  ok("assert(not pcall(string.dump, native) and pcall(string.dump, scripted))");
  // SetUp left the script's factory in _pomki_wrap. It merely forwards to the built-in one, yet it
  // must still be called, so the function stays a Lua closure.
  install();
  EXPECT_EQ(eval(native_test), "false");  // the script's factory still wraps
  // Putting the original function back is enough to get the native checks again.
  ok("_pomki_wrap = builtin");
  install();
  EXPECT_EQ(eval(native_test), "true");
  // The sixth parameter is "any" and takes the 0, so the seventh is the first to fail. The missing
  // eighth and ninth aren't mentioned.
  EXPECT_THAT(fails("gfx.f(1, 'a', true, {}, print, 0, 0)"),
              StartsWith("runtime error: [string \"t\"]:1: bad argument #7 to 'gfx.f' (nil expected, got number)"));
}

TEST_F(LuaTest, AnUnknownDeclaredTypeIsLeftToTheFactory) {
  // Lua's type() says "number" for 1, so no value can match "integer" and the call is refused with
  // the declared word in the message.
  ASSERT_TRUE(api::set_function(L, "gfx", "odd", {"integer"}, [](double) {}));
  EXPECT_THAT(fails("gfx.odd(1)"),
              StartsWith("runtime error: [string \"t\"]:1: bad argument #1 to 'gfx.odd' (integer expected, got number)"));
}

TEST_F(LuaTest, ADeadFunctionChecksItsArgumentsFirst) {
  {
    api::Scope scope(L);
    ASSERT_TRUE(scope.bind("gfx", "gone", {"number"}, [](double) {}));
  }
  // The scope has ended, but the missing argument is reported first; the call below has the right
  // type and so gets the error about the dead function.
  EXPECT_THAT(fails("gfx.gone()"),
              StartsWith("runtime error: [string \"t\"]:1: bad argument #1 to 'gfx.gone' (number expected, got nil)"));
  EXPECT_THAT(fails("gfx.gone(1)"), StartsWith("a destructed callback or destructed userdata method was called\n"));
}

}  // namespace

namespace {

// A scoped function whose parameters declare its types, bound under the
// built-in factory (checked and called in one step) and under a script's
// factory that hands every call on to it (the general way): both must raise
// the same texts at the same places, convert the same values and return the
// same results, before and after their scope ends.
class DirectCalls : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    // Keeps both factories as globals, so outcomes can choose one by name.
    ok("builtin = _pomki_wrap\n"
       "scripted = function(...) return builtin(...) end");
  }
  // Binds gfx.f in a scope under the given factory, runs each case in it,
  // then each late case once the scope has ended: their outcomes and calls.
  std::vector<std::string> outcomes(const char* factory, const std::vector<std::string>& cases,
                                    const std::vector<std::string>& late) {
    // Set before the bind, because that is when the function is wrapped.
    ok(std::string("_pomki_wrap = ") + factory);
    std::vector<std::string> out;
    std::string* seen = &calls_;
    {
      api::Scope scope(L);
      // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
      // method returns a vector.
      EXPECT_TRUE(scope.bind("gfx", "f", [seen](std::int32_t i, float x, std::string s, bool b, std::uint8_t u) {
        // A C++ exception must reach the script as a Lua error. It is thrown before the call is
        // logged, so it leaves no entry in calls_.
        if (i == 99) throw std::runtime_error("ninety-nine");
        *seen += fmt::format("{} {} {} {} {};", i, x, s, b, u);
        return i + x;
      }));
      // The function is kept under a global of its own, so the late cases can call it after the
      // scope has ended.
      ok("kept = gfx.f");
      for (const std::string& c : cases) out.push_back(outcome(c));
    }
    for (const std::string& c : late) out.push_back(outcome(c));
    // The log of converted arguments becomes the last element, so the two factories are compared
    // on what the function received too. Emptying it gives the next factory a new start.
    out.push_back(std::exchange(calls_, {}));
    ok("_pomki_wrap = builtin");
    return out;
  }
  std::string outcome(const std::string& code) {
    std::string e = fails("result = nil local pad = 0\n" + code);
    if (!e.empty()) return "error: " + e.substr(0, e.find("\nstack traceback:"));
    return "returned " + eval("tostring(result)");
  }
  // One entry, ended by a semicolon, for each call whose arguments were checked and converted and
  // that didn't throw.
  std::string calls_;
};

TEST_F(DirectCalls, RaiseConvertAndReturnAsTheGeneralWay) {
  // Covers the edges of conversion as well as wrong types: fractions for integer parameters, 256
  // and -1 just outside the range of uint8_t, not-a-number, a value too large for a float, and a
  // string with a zero byte inside.
  const std::vector<std::string> cases = {
      "result = kept(1, 2.5, 'a', true, 3)",
      "result = kept(1, 2, 'a', false, 3, 'extra', {})",
      "kept()",
      "kept(1, 2)",
      "kept('1', 2, 'a', true, 3)",
      "kept(1, 2, 12, true, 3)",
      "kept(1, 2, 'a', nil, 3)",
      "kept(1, 2, 'a', true)",
      "result = kept(-7.9, 1e300, 'a', true, 255.5)",
      "kept(2^40, 0, 'a', true, 0)",
      "kept(1, 0, 'a', true, 256)",
      "kept(1, 0, 'a', true, -1)",
      "kept(0/0, 0, 'a', true, 1)",
      "result = kept(1, 0/0, 'a\\0b', true, 1)",
      "kept(99, 0, 'a', true, 1)",
      "result = select(2, pcall(kept, 99, 0, 'a', true, 1))",
      "error(select(2, pcall(kept, 'x')), 0)",
      "local function g()\n  local x = kept(1, 2, 'a')\n  return x\nend\ng()",
      "coroutine.wrap(function()\n  kept(1, 2, 'a', true, 'no number')\nend)()",
  };
  // The first is a good call, the second lacks arguments, and the third has a number too large for
  // int32_t.
  const std::vector<std::string> late = {"kept(1, 2, 'a', true, 3)", "kept(1)", "kept(2^40, 0, 'a', true, 0)"};
  const std::vector<std::string> direct = outcomes("builtin", cases, late);
  const std::vector<std::string> general = outcomes("scripted", cases, late);
  ASSERT_EQ(direct.size(), general.size());
  for (std::size_t i = 0; i < direct.size(); ++i) {
    // Names the failing entry: the first 19 are cases, the next 3 are late ones, and the last is
    // the log of calls.
    const std::string& c = i < cases.size() ? cases[i] : i < cases.size() + late.size() ? late[i - cases.size()] : "calls";
    EXPECT_EQ(direct[i], general[i]) << c;
  }
  // Fixed texts for a few entries, so that both ways can't be wrong together. They are picked by
  // position, so a case added in front shifts them.
  EXPECT_EQ(direct[0], "returned 3.5");
  EXPECT_EQ(direct[4],
            "error: runtime error: [string \"t\"]:2: bad argument #1 to 'gfx.f' (number expected, got string)");
  EXPECT_EQ(direct[9],
            "error: bad argument #1 to `gfx.f`: error converting Lua number to i32 (out of range)");
  EXPECT_EQ(direct[14], "error: ninety-nine");
  EXPECT_EQ(direct[cases.size() + 1],
            "error: runtime error: [string \"t\"]:2: bad argument #2 to 'gfx.f' (number expected, got nil)");
  // 2^40 would be out of range, but the ended scope is reported instead: types are checked first,
  // then whether the function is still alive, and conversion comes last.
  EXPECT_EQ(direct[cases.size() + 2], "error: a destructed callback or destructed userdata method was called");
}

}  // namespace

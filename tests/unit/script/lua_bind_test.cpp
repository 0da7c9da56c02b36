/*
 * Exercises the layer that binds C++ functions to Lua: converting values with `lua::get`, calling
 * pushed functions with typed arguments and results, and turning errors into text in both
 * directions. `convert` runs an expression and reads its value directly, while `BindTest::def`
 * puts a callable into the global table `t` so that scripts go through the full call path. Several
 * tests also check the stack height or the number of tracebacks, since nested protected calls must
 * neither leave values behind nor repeat the report. The last ones cover memory exhaustion,
 * functions tied to a scope, and protected access from C++.
 */
#include "script/lua_bind.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "support/lua_fixture.hpp"

namespace {

using lua_fixture::LuaTest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Converts the value of a Lua expression to T, as an engine function would.
template <class T>
std::string convert(lua_State* L, const std::string& expr) {
  // `load` leaves the chunk on the stack and `pcall` replaces it with one result, which `get`
  // reads in place. The pop comes before either return, so a failed conversion leaves the stack
  // balanced too. `std::to_string` writes a float 1.5 as "1.500000" and a true bool as "1".
  EXPECT_TRUE(lua::load(L, "return " + expr, "t"));
  EXPECT_TRUE(lua::pcall(L, 0, 1));
  auto r = lua::get<T>(L, -1);
  lua_pop(L, 1);
  if (!r) return r.error().display();
  return std::to_string(*r);
}

TEST_F(LuaTest, IntegerRule) {
  struct Case {
    const char* expr;
    std::string i32, u32;
  };
  const std::string range_i = "error converting Lua number to i32 (out of range)";
  const std::string range_u = "error converting Lua number to u32 (out of range)";
  // Numbers are cut toward zero before the range is checked: -0.5 becomes 0 and fits u32, while
  // -2.9 becomes -2 and does not. 2^31 is 2147483648, one past the i32 maximum but well inside
  // u32. Numeric strings follow the same rule, so '3.7' gives 3. Only a number that does not fit
  // gets "(out of range)"; a value that is no number at all, such as '7\0', gets the plain
  // message.
  const Case cases[] = {
      {"7", "7", "7"},
      {"7.0", "7", "7"},
      {"2.9", "2", "2"},
      {"-2.9", "-2", range_u},
      {"-0.5", "0", "0"},
      {"'42'", "42", "42"},
      {"' 0x10 '", "16", "16"},
      {"'3.7'", "3", "3"},
      {"-1", "-1", range_u},
      {"2^31", range_i, "2147483648"},
      {"2^32", range_i, range_u},
      {"-2^31", "-2147483648", range_u},
      {"2^40", range_i, range_u},
      {"1e300", range_i, range_u},
      {"0/0", range_i, range_u},
      {"math.maxinteger", range_i, range_u},
      {"'abc'", "error converting Lua string to i32", "error converting Lua string to u32"},
      {"'7\\0'", "error converting Lua string to i32", "error converting Lua string to u32"},
      {"{}", "error converting Lua table to i32", "error converting Lua table to u32"},
      {"nil", "error converting Lua nil to i32", "error converting Lua nil to u32"},
      {"true", "error converting Lua boolean to i32", "error converting Lua boolean to u32"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert<std::int32_t>(L, c.expr), c.i32) << c.expr;
    EXPECT_EQ(convert<std::uint32_t>(L, c.expr), c.u32) << c.expr;
  }
  EXPECT_EQ(convert<std::int64_t>(L, "math.mininteger"), std::to_string(std::numeric_limits<std::int64_t>::min()));
  // 2^63 is one past the largest 64-bit signed integer, and `^` makes it a float, so it needs a
  // range check as well.
  EXPECT_EQ(convert<std::int64_t>(L, "2^63"), "error converting Lua number to i64 (out of range)");
}

TEST_F(LuaTest, OtherConversions) {
  auto text = [&](const char* expr) {
    EXPECT_TRUE(lua::load(L, std::string("return ") + expr, "t").ok()) << expr;
    EXPECT_TRUE(lua::pcall(L, 0, 1).ok()) << expr;
    auto r = lua::get<std::string>(L, -1);
    // `lua_tolstring` turns a number on the stack into a string in place, which would, for
    // example, confuse a table traversal if done to a key. The suffix shows that reading a string
    // left the original number alone.
    bool still_number = lua_type(L, -1) == LUA_TNUMBER;
    lua_pop(L, 1);
    return (r ? *r : r.error().display()) + (still_number ? " (number kept)" : "");
  };
  EXPECT_EQ(text("7"), "7 (number kept)");
  EXPECT_EQ(text("7.5"), "7.5 (number kept)");
  // The length is given because a plain `const char*` would end at the embedded zero.
  EXPECT_EQ(text("'a\\0b'"), std::string("a\0b", 3));
  EXPECT_EQ(text("{}"), "error converting Lua table to string");
  EXPECT_EQ(convert<bool>(L, "0"), "1");
  EXPECT_EQ(convert<bool>(L, "nil"), "0");
  EXPECT_EQ(convert<float>(L, "'1.5'"), "1.500000");
  EXPECT_EQ(convert<double>(L, "'x'"), "error converting Lua string to f64");
}

// A table `t` of engine functions for the script to call.
class BindTest : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    lua_newtable(L);
    lua_setglobal(L, "t");
  }
  // Stores `f` as field `field` of `t`. The stack goes from function, to function and table, to
  // table and function after the insert; `lua_setfield` then takes the function and the pop
  // removes the table, so nothing is left. The name "t." plus the field is what argument errors
  // quote.
  template <class F>
  void def(const char* field, F f) {
    lua::push_function(L, std::string("t.") + field, std::move(f));
    lua_getglobal(L, "t");
    lua_insert(L, -2);
    lua_setfield(L, -2, field);
    lua_pop(L, 1);
  }
};

TEST_F(BindTest, TypedArgumentsAndResults) {
  // 2.7 is cut to 2 for the integer parameter, so the sum is 2.5.
  def("add", [](std::int32_t a, double b) { return a + b; });
  // A tuple comes back as several Lua results, here 'hi!' and the size 2.
  def("pair", [](std::string s) { return std::make_tuple(s + "!", static_cast<int>(s.size())); });
  // A missing argument and an explicit nil both arrive as an empty optional, and an empty optional
  // goes back as nil.
  def("maybe", [](std::optional<std::int32_t> v) { return v ? std::optional<std::string>("some") : std::nullopt; });
  def("nothing", []() {});
  ok("assert(t.add(2.7, 0.5) == 2.5)");
  ok("local a, b = t.pair('hi'); assert(a == 'hi!' and b == 2)");
  ok("assert(t.maybe() == nil and t.maybe(nil) == nil and t.maybe(3) == 'some')");
  ok("assert(select('#', t.nothing()) == 0)");
}

// What a bound function receives is what the conversion gives, for the
// plain numbers that take the short way as for everything else.
TEST_F(BindTest, ArgumentsConvertAsTheConversionsDo) {
  def("i32", [](std::int32_t v) { return v; });
  def("u32", [](std::uint32_t v) { return v; });
  def("i16", [](std::int16_t v) { return v; });
  def("f32", [](float v) { return std::to_string(v); });
  def("f64", [](double v) { return std::to_string(v); });
  def("flag", [](bool v) { return v; });
  // Calls the bound function from a script and gives its result as text, or the error's first line
  // without the traceback. It pops only on success, relying on a failed `lua::pcall` to leave
  // nothing on the stack.
  auto called = [&](const char* fn, const std::string& expr) {
    if (!lua::load(L, std::string("return tostring(t.") + fn + "(" + expr + "))", "t")) return std::string("<syntax>");
    Status s = lua::pcall(L, 0, 1);
    if (!s) return s.error().display().substr(0, s.error().display().find('\n'));
    std::string out = lua_tostring(L, -1);
    lua_pop(L, 1);
    return out;
  };
  auto expected = [&](const char* fn, std::string converted, bool ok) {
    if (ok) return converted;
    return std::string("bad argument #1 to `t.") + fn + "`: " + converted;
  };
  // Many of these lie on either side of a limit. Cut toward zero, 2^31 - 0.5 is 2147483647 and
  // still fits i32, and -2^31 - 0.5 is -2147483648 and fits too, but -2^31 - 1 does not. For i16,
  // 32767.9 and -32768.9 are just inside, 32768 and -32769 just outside.
  const char* exprs[] = {"7",       "7.0",      "2.9",      "-2.9",      "-0.5",       "-0.0",   "0.99999",
                         "-1",      "-1.0",     "2^31",     "2^31 - 1",  "2^31 - 0.5", "-2^31",  "-2^31 - 0.5",
                         "-2^31 - 1", "2^32 - 0.5", "2^32",  "32767.9",   "32768",      "-32768.9", "-32769",
                         "1e300",   "-1e300",   "1/0",      "-1/0",      "0/0",        "math.maxinteger",
                         "math.mininteger",     "'12'",     "'x'",       "nil",        "true",   "{}"};
  for (const char* e : exprs) {
    SCOPED_TRACE(e);
    ASSERT_TRUE(lua::load(L, std::string("return ") + e, "t"));
    ASSERT_TRUE(lua::pcall(L, 0, 1));
    // The value stays on top of the stack while each type is tried, so `called` has to leave the
    // stack as it found it or the next `get` would read something else.
    auto i32 = lua::get<std::int32_t>(L, -1);
    EXPECT_EQ(called("i32", e), expected("i32", i32 ? std::to_string(*i32) : i32.error().display(), i32.ok()));
    auto u32 = lua::get<std::uint32_t>(L, -1);
    EXPECT_EQ(called("u32", e), expected("u32", u32 ? std::to_string(*u32) : u32.error().display(), u32.ok()));
    auto i16 = lua::get<std::int16_t>(L, -1);
    EXPECT_EQ(called("i16", e), expected("i16", i16 ? std::to_string(*i16) : i16.error().display(), i16.ok()));
    auto f32 = lua::get<float>(L, -1);
    EXPECT_EQ(called("f32", e), expected("f32", f32 ? std::to_string(*f32) : f32.error().display(), f32.ok()));
    auto f64 = lua::get<double>(L, -1);
    EXPECT_EQ(called("f64", e), expected("f64", f64 ? std::to_string(*f64) : f64.error().display(), f64.ok()));
    // Dereferenced without a check because every Lua value has a truth value: nil gives false
    // here, and 0/0 gives true.
    EXPECT_EQ(called("flag", e), *lua::get<bool>(L, -1) ? "true" : "false");
    lua_pop(L, 1);
  }
}

TEST_F(BindTest, BadArgumentIsTheInnermostCauseWithTraceback) {
  def("pressed", [](std::uint32_t) { return true; });
  // The bad call is on the second line of the script, which the traceback has to name.
  std::string e = fails("local x = 1\nt.pressed(-1)");
  EXPECT_THAT(e, StartsWith("bad argument #1 to `t.pressed`: error converting Lua number to u32 (out of range)\n"
                            "stack traceback:\n"));
  EXPECT_THAT(e, HasSubstr("[string \"t\"]:2:"));
  // Guards the index `size() - 2` below. Together the checks ask for exactly one newline at the
  // end, with no blank line or space before it.
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e.back(), '\n');
  EXPECT_NE(e[e.size() - 2], '\n');
  EXPECT_NE(e[e.size() - 2], ' ');
  // pcall from a script gives a value whose text is the cause alone.
  ok("local ok, e = pcall(t.pressed, 2^40)\n"
     "assert(not ok and tostring(e) == 'bad argument #1 to `t.pressed`: error converting Lua number to u32 (out of range)', tostring(e))");
}

TEST_F(BindTest, EngineFailuresBecomeLuaErrors) {
  def("status", []() -> Status { return Error::message("pomki.save: write: disk full"); });
  def("result", [](bool fail) -> Result<int> {
    if (fail) return Error::message("nope");
    return 5;
  });
  def("throws", []() -> int { throw std::runtime_error("engine exploded"); });
  // Takes the raw state and would return a count of results, but control leaves through the raised
  // error.
  def("raises", [](lua_State* L) -> int { lua::raise(L, "raised directly"); });
  ok("local ok, e = pcall(t.status); assert(not ok and tostring(e) == 'pomki.save: write: disk full')");
  ok("assert(t.result(false) == 5); assert(tostring(select(2, pcall(t.result, true))) == 'nope')");
  EXPECT_THAT(fails("t.throws()"), StartsWith("engine exploded\nstack traceback:\n"));
  EXPECT_THAT(fails("t.raises()"), StartsWith("raised directly\nstack traceback:\n"));
}

TEST_F(BindTest, NestedEngineErrorsShowOnlyTheInnermostCause) {
  def("inner", [](lua_State* L) -> int { lua::raise(L, "inner cause"); });
  // Calls back into the script unprotected: the inner error passes through.
  def("plain", [](lua_State* L) -> int {
    // The first argument is the function to call and the rest are its own arguments, hence the
    // stack height minus one. With a single function passed, that is 0.
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
  });
  // Calls back protected and hands the failure on as its own.
  def("guarded", [](lua_State* L) -> Status { return lua::pcall(L, lua_gettop(L) - 1, 0); });
  // The inner error crosses one unprotected call, one protected call, then two nested protected
  // ones. Each protected layer gets the chance to add its own prefix or traceback.
  for (const char* code : {"t.plain(function() t.inner() end)", "t.guarded(function() t.inner() end)",
                           "t.guarded(function() t.guarded(function() t.inner() end) end)"}) {
    std::string e = fails(code);
    EXPECT_THAT(e, StartsWith("inner cause\nstack traceback:\n")) << code;
    // The first and last occurrence coincide only if the text holds a single traceback.
    EXPECT_EQ(e.find("stack traceback:"), e.rfind("stack traceback:")) << code << "\n" << e;
  }
}

TEST_F(LuaTest, ScriptErrorForms) {
  std::string syntax = lua::load(L, "x = = 1", "main.lua").error().display();
  EXPECT_THAT(syntax, StartsWith("syntax error: [string \"main.lua\"]:1:"));
  std::string runtime = fails("local a = nil\nlocal b = a.field");
  EXPECT_THAT(runtime, StartsWith("runtime error: [string \"t\"]:2: attempt to index a nil value"));
  EXPECT_THAT(runtime, HasSubstr("\nstack traceback:\n"));
  EXPECT_THAT(fails("error({})"), StartsWith("runtime error: (error object is a table value)"));
  // Level 0 keeps Lua from adding a position, so the message follows the prefix directly.
  EXPECT_THAT(fails("error('plain', 0)"), StartsWith("runtime error: plain\nstack traceback:"));
  // The escape byte followed by "Lua" is how precompiled chunks begin; loading this one has to
  // fail as a syntax error.
  EXPECT_THAT(lua::load(L, "\x1bLua", "bin").error().display(), StartsWith("syntax error: "));
}

// A state whose allocator refuses to grow past a limit.
TEST(LuaMemory, ExhaustionIsAMemoryError) {
  struct Budget {
    std::size_t used = 0, limit = 8 << 20;
  } budget;
  // Counts the bytes in use through `ud` and refuses any request that would pass the limit. It
  // captures nothing, so that it can convert to the function pointer Lua expects.
  auto alloc = [](void* ud, void* ptr, size_t osize, size_t nsize) -> void* {
    auto* b = static_cast<Budget*>(ud);
    // For a new block Lua passes a type code in `osize`, not a size, so subtracting it would spoil
    // the count.
    if (ptr == nullptr) osize = 0;
    if (nsize == 0) {
      b->used -= osize;
      std::free(ptr);
      return nullptr;
    }
    // Measures the total after the change: with 1000 bytes in use, growing a block from 100 to 200
    // is judged as 1100. On refusal the old block and the count stay as they were, as Lua
    // requires.
    if (b->used - osize + nsize > b->limit) return nullptr;
    void* p = std::realloc(ptr, nsize);
    if (p) b->used = b->used - osize + nsize;
    return p;
  };
  lua_State* L = lua_newstate(alloc, &budget);
  luaL_openlibs(L);
  // Every string is over 1000 bytes and stays referenced by `t`, so the 8 MiB run out after at
  // most some 8,400 rounds, far short of 1e9.
  ASSERT_TRUE(lua::load(L, "local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 1000) .. i end", "t"));
  Status s = lua::pcall(L, 0, 0);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().display(), "memory error: not enough memory");
  EXPECT_EQ(lua_gettop(L), 0);
  // Closing frees through the allocator, so `budget` has to be alive until here.
  lua_close(L);
}

TEST_F(BindTest, ScopedFunctionsDieWithTheirScope) {
  auto held = std::make_shared<int>(3);
  {
    lua::Scope scope(L);
    scope.push_function("t.get", [held]() { return *held; });
    // The global keeps the Lua function reachable beyond the block, so the failure below comes
    // from the scope ending and not from collection.
    lua_setglobal(L, "saved");
    ok("assert(saved() == 3)\n"
       "co = coroutine.create(function() coroutine.yield(); return saved() end)\n"
       "assert(coroutine.resume(co))");
    // One owner is the local `held`, the other the copy captured by the pushed function.
    EXPECT_EQ(held.use_count(), 2);
  }
  EXPECT_EQ(held.use_count(), 1);  // the scope released what its functions captured
  EXPECT_THAT(fails("saved()"), StartsWith("a destructed callback or destructed userdata method was called\n"
                                           "stack traceback:\n"));
  // Resumed after the scope ended, the coroutine fails with the same cause.
  ok("local ok, e = coroutine.resume(co)\n"
     "assert(not ok and tostring(e) == 'a destructed callback or destructed userdata method was called', tostring(e))");
  // Collects while `saved` still refers to a function whose captures are already gone.
  lua_gc(L, LUA_GCCOLLECT);
  // A function created outside any scope keeps working.
  def("forever", []() { return 1; });
  ok("collectgarbage() assert(t.forever() == 1)");
}

TEST_F(LuaTest, ProtectCatchesMetamethodErrors) {
  ok("strict = setmetatable({}, {__index = function(_, k) error('no field ' .. k, 0) end})");
  lua_getglobal(L, "strict");
  // `protect` takes the one argument off the stack, so a failure must end one below the current
  // height, and a success with one result must end at `top + 1`.
  int top = lua_gettop(L) - 1;
  Status s = lua::protect(L, 1, [](lua_State* L) {
    // Inside the protected function the argument is at index 1. `lua_getfield` honours `__index`,
    // which raises here; without protection there would be no handler and Lua would call its panic
    // function.
    lua_getfield(L, 1, "x");
    return 1;
  });
  ASSERT_FALSE(s);
  EXPECT_THAT(s.error().display(), StartsWith("runtime error: no field x"));
  EXPECT_EQ(lua_gettop(L), top);
  ok("ok_table = {x = 5}");
  lua_getglobal(L, "ok_table");
  ASSERT_TRUE(lua::protect(L, 1, [](lua_State* L) {
    lua_getfield(L, 1, "x");
    return 1;
  }));
  EXPECT_EQ(lua_tointeger(L, -1), 5);
  EXPECT_EQ(lua_gettop(L), top + 1);
}

}  // namespace

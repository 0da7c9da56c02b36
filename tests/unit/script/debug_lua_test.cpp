/*
 * Runs Lua snippets against the `debug` library that scripts get. On plain values it has to behave
 * like the standard one, and on userdata owned by the engine the calls that would change a
 * metatable, a user value or an upvalue have to raise an error. The fixture prepares a module with
 * known line numbers, a typed engine function and globals that reach engine userdata; the tests
 * then assert inside Lua or match the text of the error raised.
 */
#include "script/debug_lua.hpp"

#include <gtest/gtest.h>

#include "support/lua_fixture.hpp"

namespace {

using ::testing::HasSubstr;

// A module compiled through the preprocessor: its compound assignments must
// not shift the lines that getinfo and tracebacks report.
constexpr const char* kProbe =
    "local M = {}\n"
    "local n = 0\n"
    "n += 1\n"
    "function M.where(level) return debug.getinfo(level or 1, 'Sl') end\n"
    "function M.nested() local tb = M.inner() return tb end\n"
    "function M.inner() local tb = debug.traceback('deep', 1) return tb end\n"
    "function M.params(a, b, ...) return debug.getinfo(1, 'u') end\n"
    "return M\n";

// Besides the probe module, this leaves three globals for the snippets: `light`, `engine_upvalue`
// and `engine_error`. The base set-up has to run first, since the rest of `SetUp` works on its `L`
// and `fs`.
class DebugLibrary : public lua_fixture::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    // `require('lib.probe')` finds the module under this path, and the same path is what `getinfo`
    // and tracebacks then show as its source.
    fs->files["lib/probe.lua"] = kProbe;
    // An engine function with declared types: its upvalues are the callback
    // and the argument checks, both engine userdata.
    ASSERT_TRUE(api::set_function(L, "pomki", "twice", [](std::int32_t x) { return 2 * x; }));
    // A light userdata is a bare pointer, so a null one is enough to stand for the kind.
    lua_pushlightuserdata(L, nullptr);
    lua_setglobal(L, "light");
    // `select(2, ...)` drops the first result: the upvalue's name in the helper, and the false
    // from `pcall` below. Passing a table to `measure_text` fails its argument conversion, so
    // `engine_error` ends up holding the error value itself, not a string.
    ok("function engine_upvalue(f, i) return select(2, debug.getupvalue(f, i)) end\n"
       "engine_error = select(2, pcall(pomki.measure_text, {}))");
  }
};

// In the first test `code` is a whole script; in the second it is an expression, and `name` is the
// kind of userdata that the error message quotes.
struct Case {
  const char* name;
  const char* code;
};

TEST_F(DebugLibrary, StandardBehaviourOnPlainValues) {
  const Case cases[] = {
      {"library", "assert(require('debug') == debug and debug.debug == nil and type(debug.getregistry()) == 'table')"},
      {"getinfo of a module function",
       "local i = require('lib.probe').where()\n"
       "assert(i.source == 'lib/probe.lua', i.source)\n"
       "assert(i.short_src == '[string \"lib/probe.lua\"]', i.short_src)\n"
       "assert(i.currentline == 4 and i.what == 'Lua' and i.linedefined == 4, i.currentline)"},
      {"getinfo of the caller", "local i = require('lib.probe').where(2)\nassert(i.what == 'main' and i.currentline == 1)"},
      {"getinfo of a C function", "local i = debug.getinfo(print)\nassert(i.what == 'C' and i.short_src == '[C]')"},
      {"nparams", "local u = require('lib.probe').params()\nassert(u.nparams == 2 and u.isvararg, u.nparams)"},
      {"traceback from a nested call",
       "local tb = require('lib.probe').nested()\n"
       "local a = tb:find('^deep\\nstack traceback:\\n')\n"
       "local b = tb:find('[string \"lib/probe.lua\"]:6: in ', 1, true)\n"
       "local c = tb:find('[string \"lib/probe.lua\"]:5: in ', 1, true)\n"
       "local d = tb:find('[string \"t\"]:1: in main chunk', 1, true)\n"
       "assert(a and b and c and d and b < c and c < d, tb)"},
      {"getlocal",
       "local function f(a, b) local c = a + b return debug.getlocal(1, 3) end\n"
       "local name, v = f(1, 2)\n"
       "assert(name == 'c' and v == 3 and debug.getlocal(f, 1) == 'a')"},
      {"getupvalue and setupvalue",
       "local x = 1\nlocal function g() return x end\n"
       "local name, v = debug.getupvalue(g, 1)\nassert(name == 'x' and v == 1)\n"
       "assert(debug.setupvalue(g, 1, 5) == 'x' and g() == 5 and x == 5)\n"
       "assert(debug.setupvalue(g, 2, 0) == nil)"},
      {"setupvalue on _ENV, as setfenv",
       "local f = load('return answer')\n"
       "assert(debug.getupvalue(f, 1) == '_ENV')\n"
       "debug.setupvalue(f, 1, {answer = 42})\nassert(f() == 42 and answer == nil)"},
      {"upvaluejoin",
       "local a, b = 1, 2\nlocal function fa() return a end\nlocal function fb() return b end\n"
       "debug.upvaluejoin(fa, 1, fb, 1)\n"
       "assert(fa() == 2 and debug.upvalueid(fa, 1) == debug.upvalueid(fb, 1))"},
      {"setmetatable on a function and back",
       "local f = function() return 1 end\n"
       "assert(debug.setmetatable(f, {__index = {kind = 'function'}}) == f)\n"
       "assert(print.kind == 'function' and pomki.measure_text.kind == 'function')\n"
       "debug.setmetatable(f, nil)\n"
       "assert(debug.getmetatable(f) == nil and not pcall(function() return print.kind end))"},
      {"setmetatable on strings and back",
       "local saved = debug.getmetatable('')\n"
       "debug.setmetatable('', {__index = {shout = function(s) return string.upper(s) .. '!' end}})\n"
       "local shouted = ('hi'):shout()\n"
       "debug.setmetatable('', saved)\n"
       "assert(shouted == 'HI!' and ('ab'):rep(2) == 'abab' and (''):len() == 0)"},
      {"io files are not the engine's",
       "assert(debug.setmetatable(io.stdout, debug.getmetatable(io.stdout)) == io.stdout)\n"
       "assert(debug.setuservalue(io.stdout, 1) == nil)"},
      {"sethook and gethook",
       "local function h() end\n"
       "debug.sethook(h, 'lcr', 10)\n"
       "local f, m, c = debug.gethook()\n"
       "debug.sethook()\n"
       "assert(f == h and m == 'crl' and c == 10, m)\n"
       "assert(debug.gethook() == nil)"},
      {"a line hook sees the lines",
       "local lines = {}\n"
       "debug.sethook(function(event, line) lines[#lines + 1] = event .. line end, 'l')\n"
       "local x = 1\n"
       "debug.sethook()\n"
       "assert(lines[1] == 'line3' and lines[2] == 'line4', table.concat(lines, ' '))"},
      {"a hook of a coroutine",
       "local function h() end\n"
       "local co = coroutine.create(function() return debug.gethook() end)\n"
       "debug.sethook(co, h, 'c')\n"
       "assert(debug.gethook(co) == h and debug.gethook() == nil)\n"
       "assert(select(2, coroutine.resume(co)) == h)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one Lua state, so each has to undo what reaches beyond it. All functions
    // share one metatable and so do all strings: leaving the changed one on strings would break
    // method calls such as `('ab'):rep(2)` in later snippets.
    ok(c.code);
  }
}

TEST_F(DebugLibrary, EngineObjectsRefuseNewMetatablesUserValuesAndUpvalues) {
  // Each expression reaches a different kind: the callback in upvalue 1 of an engine function, an
  // error value, the argument checks in upvalue 2 of `twice`, and the null pointer.
  const Case objects[] = {
      {"engine function", "engine_upvalue(pomki.measure_text, 1)"},
      {"engine error", "engine_error"},
      {"userdata", "engine_upvalue(pomki.twice, 2)"},
      {"light userdata", "light"},
  };
  for (const Case& o : objects) {
    SCOPED_TRACE(o.name);
    const std::string value = o.code;
    // Proves first that the expression really yields userdata; otherwise a refusal below could be
    // about some other value.
    ok("assert(type(" + value + ") == 'userdata' and debug.getuservalue(" + value + ") == nil)");
    EXPECT_THAT(fails("debug.setmetatable(" + value + ", {})"),
                HasSubstr(std::string("bad argument #1 to 'setmetatable' (the engine's own userdata \"") + o.name +
                          "\" keeps its metatable)"));
    // Passing nil would strip the metatable instead of replacing it, and is refused as well.
    EXPECT_THAT(fails("debug.setmetatable(" + value + ", nil)"), HasSubstr("keeps its metatable"));
    // Light userdata carry no user value of their own, so this refusal applies only to the full
    // ones.
    if (std::string(o.name) != "light userdata") {
      EXPECT_THAT(fails("debug.setuservalue(" + value + ", {})"),
                  HasSubstr(std::string("bad argument #1 to 'setuservalue' (the engine's own userdata \"") + o.name +
                            "\" keeps its user values)"));
    }
  }
  // Called through pcall the function is named by its table.
  ok("local ok, e = pcall(debug.setmetatable, engine_error, {})\n"
     "assert(not ok and e:find(\"to 'debug.setmetatable'\", 1, true), e)");
  EXPECT_THAT(fails("debug.setupvalue(pomki.measure_text, 1, {})"),
              HasSubstr("bad argument #1 to 'setupvalue' (upvalue 1 holds the engine's own userdata \"engine "
                        "function\", which stays)"));
  // Upvalue 2 is refused whatever the new value is, here a plain number. Index 3, tried further
  // down, is past the last upvalue: that is no error and returns no values at all, hence the count
  // of 0.
  EXPECT_THAT(fails("debug.setupvalue(pomki.twice, 2, 0)"), HasSubstr("upvalue 2 holds the engine's own userdata"));
  // Refused, they keep working as before.
  ok("assert(tostring(engine_error) == \"bad argument #1 to `pomki.measure_text`: error converting Lua table to "
     "string\", tostring(engine_error))\n"
     "assert(pomki.measure_text('x') == 0 and pomki.twice(4) == 8)\n"
     "assert(select('#', debug.setupvalue(pomki.twice, 3, 0)) == 0)");
}

}  // namespace

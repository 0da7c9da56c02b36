/*
 * Runs Lua chunks whose asserts check the names, values and number types in the global tables that
 * scripts see.
 */
#include "game/tables.hpp"

#include <gtest/gtest.h>

#include "support/lua_fixture.hpp"

namespace {

using lua_fixture::LuaTest;

TEST_F(LuaTest, SetupCreatesTheTables) {
  // The pattern assert runs on every key, so the count of 16 also rules out any other entry in
  // gfx.
  ok("local n = 0 for k, v in pairs(gfx) do n = n + 1 assert(k:match('^COLOR_') and math.type(v) == 'integer') end\n"
     "assert(n == 16, n)\n"
     "assert(gfx.COLOR_BLACK == 0 and gfx.COLOR_WHITE == 7 and gfx.COLOR_RED == 8 and gfx.COLOR_PEACH == 15)");
  // Only KEY_ names are counted, because input also holds buttons, sticks and sources.
  ok("local keys = 0 for k in pairs(input) do if k:match('^KEY_') then keys = keys + 1 end end\n"
     "assert(keys == 80, keys)\n"
     "assert(input.LEFT == 1 and input.DOWN == 4 and input.BTN3 == 7)\n"
     "assert(input.MOUSE_LEFT == 0 and input.MOUSE_RIGHT == 1)\n"
     "assert(input.KEY_A == 65 and input.KEY_SLASH == 47 and input.KEY_F12 == 301 and input.KEY_RALT == 346)\n"
     "assert(input.KEY_INSERT == 260 and input.KEY_END == 269 and input.STICK_LEFT == 'left' and input.TRIGGERS == 'triggers')\n"
     "assert(input.SOURCE_KEYBOARD == 'keyboard' and input.SOURCE_GAMEPAD == 'gamepad')\n"
     "assert(input.held == nil)");
  ok("assert(next(sfx) == nil and next(music) == nil)");
  // Lua finds 320 == 320.0 true, so only tostring or math.type can tell a float from an integer
  // here.
  ok("assert(tostring(pomki.GAME_W) == '320.0' and tostring(pomki.GAME_H) == '180.0')\n"
     "assert(math.type(pomki.SPRITE_SIZE) == 'integer' and pomki.SPRITE_SIZE == 16)\n"
     "assert(pomki.IS_DEV == true and pomki.elapsed == 0.0 and math.type(pomki.elapsed) == 'float')\n"
     "assert(type(util.clamp) == 'function' and type(_pomki_wrap) == 'function')");
}

}  // namespace

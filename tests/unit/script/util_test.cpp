/*
 * Exercises the util Lua library from scripts run by the LuaTest fixture. Plain results are
 * compared as text through eval, properties that need several statements are asserted inside Lua
 * through ok, and error messages are taken from fails. Together they pin down boundary values,
 * which script line an argument error is blamed on, and that the library finds its own helpers at
 * call time.
 */
#include <gtest/gtest.h>

#include "support/lua_fixture.hpp"

namespace {

using lua_fixture::LuaTest;
using ::testing::StartsWith;

// Comparing text also pins the number's subtype: vec_dist gives the float "5.0" for a 3-4-5
// triangle, while vec_dist_sq gives the integer "25".
TEST_F(LuaTest, UtilResults) {
  struct Case {
    const char* expr;
    const char* value;  // as tostring gives it
  };
  // Many rows sit right on an edge. Halves round upward, so -2.5 gives -2 and 2.5 gives 3. A
  // rectangle from 0 with width 10 contains 0 but not 10, and shapes that merely touch don't
  // overlap: two circles of radius 1 whose centres are 2 apart give false, at 1.9 true.
  const Case cases[] = {
      {"util.clamp(5, 0, 3)", "3"},
      {"util.clamp(-1, 0, 3)", "0"},
      {"util.clamp(2, 0, 3)", "2"},
      {"util.clamp(-1, 5, 0)", "5"},  // lo > hi: the first test wins
      {"util.sign(-3)", "-1"},
      {"util.sign(0.1)", "1"},
      {"util.sign(0/0)", "0"},
      {"util.round(-2.5)", "-2"},
      {"util.round(2.5)", "3"},
      {"util.round(0.49)", "0"},
      {"math.type(util.round(1.2))", "integer"},
      {"util.approach(5, 3, 10)", "3"},
      {"util.approach(3, 3, 1)", "3"},
      {"util.approach(0, 10, 4)", "4"},
      {"util.approach(10, 0, 4)", "6"},
      {"util.lerp(0, 10, 1.5)", "15.0"},
      {"util.lerp(2, 4, 0.5)", "3.0"},
      {"util.wrap(-1, 0, 4)", "3"},
      {"util.wrap(5.5, 0, 4)", "1.5"},
      {"util.wrap(4, 0, 4)", "0"},
      {"util.flash(0, 2)", "true"},
      {"util.flash(0.5, 2)", "false"},
      {"util.flash(1.0, 2)", "true"},
      {"util.vec_dist({x = 0, y = 0}, {x = 3, y = 4})", "5.0"},
      {"util.vec_dist_sq({x = 1, y = 1}, {x = 4, y = 5})", "25"},
      {"util.point_in_rect({x = 10, y = 0}, {x = 0, y = 0, w = 10, h = 10})", "false"},
      {"util.point_in_rect({x = 0, y = 0}, {x = 0, y = 0, w = 10, h = 10})", "true"},
      {"util.point_in_rect({x = 5, y = 10}, {x = 0, y = 0, w = 10, h = 10})", "false"},
      {"util.point_in_circ({x = 1, y = 0}, {x = 0, y = 0, r = 1})", "false"},
      {"util.point_in_circ({x = 0.5, y = 0.5}, {x = 0, y = 0, r = 1})", "true"},
      {"util.rect_overlap({x = 0, y = 0, w = 10, h = 10}, {x = 10, y = 0, w = 5, h = 5})", "false"},
      {"util.rect_overlap({x = 0, y = 0, w = 10, h = 10}, {x = 9, y = 9, w = 5, h = 5})", "true"},
      {"util.circ_overlap({x = 0, y = 0, r = 1}, {x = 2, y = 0, r = 1})", "false"},
      {"util.circ_overlap({x = 0, y = 0, r = 1}, {x = 1.9, y = 0, r = 1})", "true"},
      {"util.circ_rect_overlap({x = -2, y = 5, r = 2}, {x = 0, y = 0, w = 10, h = 10})", "false"},
      {"util.circ_rect_overlap({x = -1, y = 5, r = 2}, {x = 0, y = 0, w = 10, h = 10})", "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expr), c.value) << c.expr;
}

// ~= on plain tables compares identity, so the asserts demand a new table even for the zero
// vector, whose zero length must not turn into a division giving NaN. (3, 4) has length 5, hence
// 0.6 and 0.8. The tolerance is needed because the cosine of math.pi / 2 is not exactly 0 in
// floating point.
TEST_F(LuaTest, UtilVectors) {
  ok("local v = {x = 3, y = 4}\n"
     "local n = util.vec_normalize(v)\n"
     "assert(n ~= v and v.x == 3 and math.abs(n.x - 0.6) < 1e-12 and math.abs(n.y - 0.8) < 1e-12)\n"
     "local z = {x = 0, y = 0}\n"
     "local nz = util.vec_normalize(z)\n"
     "assert(nz ~= z and nz.x == 0 and nz.y == 0)\n"
     "local a = util.vec_from_angle(0)\n"
     "assert(a.x == 1 and a.y == 0)\n"
     "local b = util.vec_from_angle(math.pi / 2, 2)\n"
     "assert(math.abs(b.x) < 1e-12 and math.abs(b.y - 2) < 1e-12)");
}

TEST_F(LuaTest, UtilShapeChecksReportTheCallersLine) {
  struct Case {
    const char* call;
    const char* message;
  };
  // The string '1' is refused although Lua arithmetic would convert it. In the circ_rect_overlap
  // row both arguments are wrong and the first is the one reported.
  const Case cases[] = {
      {"util.rect_overlap({x = 0, y = 0, w = 10}, {x = 0, y = 0, w = 1, h = 1})",
       "util.rect_overlap: arg 1 table missing or non-numeric field 'h'"},
      {"util.vec_dist(5, {x = 0, y = 0})", "util.vec_dist: arg 1 must be a table, got number"},
      {"util.vec_dist({x = 0, y = 0}, nil)", "util.vec_dist: arg 2 must be a table, got nil"},
      {"util.point_in_circ({x = 0, y = 0}, {x = 0, y = 0, r = '1'})",
       "util.point_in_circ: arg 2 table missing or non-numeric field 'r'"},
      {"util.circ_rect_overlap({y = 0, r = 1}, 3)", "util.circ_rect_overlap: arg 1 table missing or non-numeric field 'x'"},
      {"util.vec_normalize({x = 1, y = {}})", "util.vec_normalize: arg 1 table missing or non-numeric field 'y'"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(fails(std::string("\n\n") + c.call),
                StartsWith(std::string("runtime error: [string \"t\"]:3: ") + c.message + "\n"))
        << c.call;
  }
  // Unchecked functions fail with Lua's own error inside the library.
  EXPECT_THAT(fails("util.clamp(nil, 0, 1)"), StartsWith("runtime error: [string \"pomki/util.lua\"]:"));
}

// The circle's centre is 5 left of the rectangle with radius 1, so there is no overlap. With clamp
// replaced by the identity, the nearest point becomes the centre itself, the distance is 0 and the
// result flips to true.
TEST_F(LuaTest, UtilLooksUpClampAtCallTime) {
  ok("assert(util.circ_rect_overlap({x = -5, y = 5, r = 1}, {x = 0, y = 0, w = 10, h = 10}) == false)\n"
     "util.clamp = function(v) return v end\n"
     "assert(util.circ_rect_overlap({x = -5, y = 5, r = 1}, {x = 0, y = 0, w = 10, h = 10}) == true)");
}

}  // namespace

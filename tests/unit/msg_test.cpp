/*
 * Checks the text of message lines with and without colour codes, when colour is switched off, and
 * that errors show their text unaltered.
 */
#include "msg.hpp"

#include <gtest/gtest.h>

#include "error.hpp"

namespace {

TEST(MsgFormat, PlainLineIsTagSpaceTextNewline) {
  EXPECT_EQ(msg::format_line(msg::Level::Err, "boom", false), "[pomki] boom\n");
  // A line break inside the text gets no second tag.
  EXPECT_EQ(msg::format_line(msg::Level::Info, "a\nb", false), "[pomki] a\nb\n");
}

TEST(MsgFormat, ColouredLineDimsTagAndColoursText) {
  struct Case {
    msg::Level level;
    const char* colour;
  } cases[] = {{msg::Level::Err, "\x1b[31m"}, {msg::Level::Info, "\x1b[32m"}, {msg::Level::Warn, "\x1b[33m"}};
  for (const auto& c : cases) {
    // The tag is dimmed and reset before the colour starts, so the two styles do not mix.
    EXPECT_EQ(msg::format_line(c.level, "x", true), std::string("\x1b[2m[pomki]\x1b[0m ") + c.colour + "x\x1b[0m\n");
  }
}

TEST(MsgColour, NoColorEvenWhenEmptyDisablesColour) {
  // Being set is enough to turn colour off.
  setenv("NO_COLOR", "", 1);
  EXPECT_FALSE(msg::use_colour(msg::Level::Err));
  EXPECT_FALSE(msg::use_colour(msg::Level::Info));
  // The environment belongs to the whole process, so later tests would see the variable too.
  unsetenv("NO_COLOR");
}

TEST(ErrorDisplay, BothVariantsShowTheirTextUnchanged) {
  EXPECT_EQ(Error::message("loading bundle from x: bad").display(), "loading bundle from x: bad");
  EXPECT_EQ(Error::lua("syntax error: main.lua:1: oops").display(), "syntax error: main.lua:1: oops");
  EXPECT_TRUE(Error::lua("x").is_lua());
  EXPECT_FALSE(Error::message("x").is_lua());
}

}  // namespace

#include "base/msg.hpp"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "base/error.hpp"
#include "support/scoped_env.hpp"

using testing_support::ScopedEnv;

namespace {

TEST(MsgFormat, PlainLineIsTagSpaceTextNewline) {
  EXPECT_EQ(msg::format_line(msg::Level::Err, "boom", false), "[pomki] boom\n");
  EXPECT_EQ(msg::format_line(msg::Level::Info, "a\nb", false), "[pomki] a\nb\n");
}

// What a server or a file name puts in a message reaches the terminal as
// plain text: no escape sequence, bell or carriage return gets through.
TEST(MsgFormat, ControlCharactersNeverReachTheTerminal) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"tab\tand\nline", "tab\tand\nline"},
      {"\x1b]0;owned\x07title", "?]0;owned?title"},
      {"\x1b[31mred\x1b[0m", "?[31mred?[0m"},
      {"back\rspace\b\x7f", "back?space??"},
      {"c1 \xc2\x9b" "2J and \xc2\xa0nbsp \xc3\xa9", "c1 ?2J and \xc2\xa0nbsp \xc3\xa9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(msg::printable(c.text), c.want);
    EXPECT_EQ(msg::format_line(msg::Level::Err, c.text, false), "[pomki] " + c.want + "\n");
  }
  EXPECT_EQ(msg::cut("short", 10), "short");
  EXPECT_EQ(msg::cut("0123456789abc", 10), "0123456789\u2026");
  EXPECT_EQ(msg::cut("ab\xc3\xa9", 3), "ab\u2026") << "never half a character";
}

TEST(MsgFormat, ColouredLineDimsTagAndColoursText) {
  struct Case {
    msg::Level level;
    const char* colour;
  } cases[] = {{msg::Level::Err, "\x1b[31m"}, {msg::Level::Info, "\x1b[32m"}, {msg::Level::Warn, "\x1b[33m"}};
  for (const auto& c : cases) {
    EXPECT_EQ(msg::format_line(c.level, "x", true), std::string("\x1b[2m[pomki]\x1b[0m ") + c.colour + "x\x1b[0m\n");
  }
}

// Whether msg would colour a line of each level while stdout and stderr are a
// terminal and NO_COLOR is as given; both streams and NO_COLOR are restored
// before the answer is checked, so failures stay readable.
std::pair<bool, bool> colour_on_terminal(const char* no_color) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {false, false};
  std::fflush(stdout);
  std::fflush(stderr);
  const int out = dup(1), err = dup(2);
  dup2(slave, 1);
  dup2(slave, 2);
  const ScopedEnv env("NO_COLOR", no_color ? std::optional<std::string>(no_color) : std::nullopt);
  const std::pair<bool, bool> answer{msg::use_colour(msg::Level::Err), msg::use_colour(msg::Level::Info)};
  dup2(out, 1);
  dup2(err, 2);
  for (int fd : {out, err, slave, master}) close(fd);
  return answer;
}

TEST(MsgColour, NoColorEvenWhenEmptyDisablesColour) {
  EXPECT_EQ(colour_on_terminal(nullptr), std::make_pair(true, true));
  EXPECT_EQ(colour_on_terminal(""), std::make_pair(false, false));
  EXPECT_EQ(colour_on_terminal("1"), std::make_pair(false, false));
}

TEST(ErrorDisplay, BothVariantsShowTheirTextUnchanged) {
  EXPECT_EQ(Error::message("loading bundle from x: bad").display(), "loading bundle from x: bad");
  EXPECT_EQ(Error::lua("syntax error: main.lua:1: oops").display(), "syntax error: main.lua:1: oops");
}

}  // namespace

/*
 * Checks the compound-assignment rewrite first as text, then by what the rewritten code does in
 * Lua. The text tests compare whole outputs from a table, feed in broken UTF-8, and push random
 * token mixes through to see that line endings survive. The Lua tests send their source through
 * run(), which preprocesses, compiles and executes it in a fresh state, and then read globals or
 * the error message back. That second half catches output that looks right but computes a wrong
 * value or shifts the line numbers Lua reports.
 */
#include "script/preprocess.hpp"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "project/assets.hpp"

namespace {

// One source text and the exact text the rewrite must give for it, blanks and terminators
// included.
struct Case {
  // Becomes the last part of the test's name, so it must be unique and made only of letters,
  // digits and underscores, or GoogleTest refuses it.
  const char* name;
  std::string input;
  // Equal to input where the rewrite must leave the text alone.
  std::string expected;
};

// Whole-source cases: each input is a complete text, so multi-line cases show
// how the bracket state carries from one line to the next.
const std::vector<Case>& cases() {
  // A rewritten line repeats its target and puts the rest of the line, up to a trailing line
  // comment, in parentheses: "hp -= dmg * 2" becomes "hp = hp - (dmg * 2)". Since the rest is
  // taken whole, "x += 1; y += 2" becomes "x = x + (1; y += 2)", which Lua then rejects. Rows that
  // come back unchanged fix the limits: other operators, targets that are not plain name, field or
  // index chains, long brackets on the right-hand side, and unclosed strings.
  static const std::vector<Case> table = {
      {"indent_and_precedence", "    hp -= dmg * 2", "    hp = hp - (dmg * 2)"},
      {"tab_indent", "\t\tx *= 3\n", "\t\tx = x * (3)\n"},
      {"no_blanks", "x+=1", "x = x + (1)"},
      {"surrounding_blanks_dropped", "x   +=   1   ", "x = x + (1)"},
      {"every_operator", "a += 1\nb -= 2\nc *= 3\nd /= 4\ne %= 5\n",
       "a = a + (1)\nb = b - (2)\nc = c * (3)\nd = d / (4)\ne = e % (5)\n"},
      {"field_and_index_chain", "t.a[i].b *= 2 -- double", "t.a[i].b = t.a[i].b * (2) -- double"},
      {"comment_keeps_its_blanks", "x += 1  \t-- note  ", "x = x + (1)  \t-- note  "},
      {"nested_index", "a[b[1]] += 1", "a[b[1]] = a[b[1]] + (1)"},
      {"call_in_index", "t[f()] += 1", "t[f()] = t[f()] + (1)"},
      {"dotted_then_index", "a.b[c] += 1", "a.b[c] = a.b[c] + (1)"},
      {"deeply_nested_index", "m[a[b[c]]][d].e -= x", "m[a[b[c]]][d].e = m[a[b[c]]][d].e - (x)"},
      {"operator_text_in_index", "t[\"+=\"] += 1", "t[\"+=\"] = t[\"+=\"] + (1)"},
      {"dash_dash_in_string", "s += \"a -- b\"", "s = s + (\"a -- b\")"},
      {"escaped_quote_in_string", "s += 'it\\'s -- x' -- c", "s = s + ('it\\'s -- x') -- c"},
      {"other_quote_inside", "s += \"it's\" .. '\"'", "s = s + (\"it's\" .. '\"')"},
      {"long_open_inside_string", "s += \"[[\" .. '--[['", "s = s + (\"[[\" .. '--[[')"},
      {"negative_rhs", "x += -1", "x = x + (-1)"},
      {"rhs_only_comment", "x -= --1", "x -= --1"},
      {"rhs_comment_after_blanks", "x +=   -- nothing", "x +=   -- nothing"},
      {"inside_if", "if c then x += 1 end", "if c then x += 1 end"},
      {"local_keyword", "local x += 1", "local x += 1"},
      {"blank_before_dot", "a .b += 1", "a .b += 1"},
      {"method_colon", "a:b += 1", "a:b += 1"},
      {"call_result", "f().x += 1", "f().x += 1"},
      {"floor_div", "x //= 2", "x //= 2"},
      {"concat", "x ..= \"s\"", "x ..= \"s\""},
      {"concat_no_blank", "x..=\"s\"", "x..=\"s\""},
      {"power", "x ^= 2", "x ^= 2"},
      {"equality", "x == 1", "x == 1"},
      {"plain_assignment", "x = x + 1", "x = x + 1"},
      {"no_rhs", "x +=", "x +="},
      {"only_blanks_after_operator", "x += \t ", "x += \t "},
      {"dot_at_line_end", "a. += 1", "a. += 1"},
      {"dot_then_digit", "a.1 += 1", "a.1 += 1"},
      {"open_index_at_end", "a[", "a["},
      {"unclosed_index", "a[1 += 1", "a[1 += 1"},
      {"digit_start", "1x += 1", "1x += 1"},
      {"non_ascii_start", "\xC3\xA9 += 1", "\xC3\xA9 += 1"},
      {"blank_line_and_empty", "\n  \n", "\n  \n"},
      {"several_statements", "x += 1; y += 2", "x = x + (1; y += 2)"},
      {"unclosed_short_string", "s += \"abc", "s += \"abc"},
      {"quote_is_last_char", "s += 1 .. '", "s += 1 .. '"},
      {"backslash_escapes_closing_quote", "s += 'a\\'", "s += 'a\\'"},
      {"long_string_rhs", "x += [[text]]", "x += [[text]]"},
      {"long_string_rhs_with_level", "x += [==[text]==]", "x += [==[text]==]"},
      {"long_comment_in_rhs", "x += 1 --[[ c ]]", "x += 1 --[[ c ]]"},
      {"unfinished_long_comment_is_line_comment", "x += 1 --[==", "x = x + (1) --[=="},
      {"single_bracket_rhs", "x += t[1]", "x = x + (t[1])"},
      {"quote_in_index_never_closes", "t['[' ] += 1", "t['[' ] += 1"},
      {"long_string_in_index", "t[ [[a]] ] += 1\ny += 1\n", "t[ [[a]] ] = t[ [[a]] ] + (1)\ny = y + (1)\n"},
      {"multiline_long_string",
       "s = [[\nx += 1\n]]\ny += 1\n", "s = [[\nx += 1\n]]\ny = y + (1)\n"},
      {"multiline_long_comment_with_level",
       "--[==[\nx += 1\n]]\nx += 2\n]==]\nx += 3\n", "--[==[\nx += 1\n]]\nx += 2\n]==]\nx = x + (3)\n"},
      {"wrong_level_does_not_close",
       "s = [=[\n]]\n]==]\nx += 1\n]=]\nx += 1",
       "s = [=[\n]]\n]==]\nx += 1\n]=]\nx = x + (1)"},
      {"closing_line_is_never_rewritten",
       "s = [[\n]] x += 1\nx += 1\n", "s = [[\n]] x += 1\nx = x + (1)\n"},
      {"long_string_closed_on_same_line", "s = [[a]] .. [=[b]=]\nx += 1", "s = [[a]] .. [=[b]=]\nx = x + (1)"},
      {"long_comment_closed_on_same_line", "--[[ a ]] y = 1\nx += 1", "--[[ a ]] y = 1\nx = x + (1)"},
      {"reopened_on_same_line", "a = [[x]] .. [[\nx += 1\n]]\nx += 1",
       "a = [[x]] .. [[\nx += 1\n]]\nx = x + (1)"},
      {"long_open_in_line_comment_ignored", "-- text [[\nx += 1\n", "-- text [[\nx = x + (1)\n"},
      {"long_open_in_short_string_ignored", "s = \"[[\"\nx += 1\n", "s = \"[[\"\nx = x + (1)\n"},
      {"triple_dash_is_line_comment", "---[[\nx += 1\n", "---[[\nx = x + (1)\n"},
      {"unclosed_short_string_does_not_carry", "s = \"abc\nx += 1", "s = \"abc\nx = x + (1)"},
      {"backslash_newline_not_followed", "s = \"a\\\nx += 1\n", "s = \"a\\\nx = x + (1)\n"},
      {"lone_carriage_return_is_content", "x += 1\ry += 2", "x = x + (1\ry += 2)"},
      {"crlf_kept", "x += 1\r\ny -= 2\r\n", "x = x + (1)\r\ny = y - (2)\r\n"},
      {"mixed_terminators", "a += 1\r\nb += 2\nc += 3", "a = a + (1)\r\nb = b + (2)\nc = c + (3)"},
      {"crlf_after_comment", "x += 1 -- c\r\n", "x = x + (1) -- c\r\n"},
      {"non_ascii_in_rhs", "s += \"h\xC3\xA9llo\"", "s = s + (\"h\xC3\xA9llo\")"},
      // A long bracket opened inside the index that stays open past the line:
      // the text after it belongs to a long string, so nothing is duplicated.
      {"long_bracket_left_open_by_index", "t[=[[]]] += 1\nx += 1\n]=]\nx += 1\n",
       "t[=[[]]] += 1\nx += 1\n]=]\nx = x + (1)\n"},
  };
  return table;
}

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PreprocessCases : public testing::TestWithParam<Case> {};

TEST_P(PreprocessCases, RewritesAsExpected) {
  const Case& c = GetParam();
  EXPECT_EQ(preprocess::preprocess(c.input), c.expected);
}

// The lambda replaces the default numeric suffix with the row's name, so a failure reads
// Table/PreprocessCases.RewritesAsExpected/tab_indent and can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Table, PreprocessCases, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Validity is judged for the whole text, not line by line. Each input holds a line that would
// otherwise be rewritten; in "x += 1\n\xFF\n" the bad byte is on the second line, yet the first
// must stay as it is too.
TEST(Preprocess, InvalidUtf8ComesBackUnchanged) {
  const std::vector<std::string> invalid = {
      "x += 1\n\xFF\n",          // byte never valid
      "x += 1 -- \xC3\n",        // truncated sequence
      "x += 1 -- \xC0\xAF\n",    // overlong '/'
      "x += 1 -- \xED\xA0\x80",  // surrogate
      "x += 1 -- \xF4\x90\x80\x80",  // above U+10FFFF
      "x += 1\n\x80",            // stray continuation byte
  };
  for (const auto& src : invalid) EXPECT_EQ(preprocess::preprocess(src), src) << testing::PrintToString(src);
  // The largest valid code points are accepted, so the line is rewritten.
  EXPECT_EQ(preprocess::preprocess("x += 1 -- \xF4\x8F\xBF\xBF\xEF\xBF\xBF"),
            "x = x + (1) -- \xF4\x8F\xBF\xBF\xEF\xBF\xBF");
}

// Every line keeps its terminator, whatever the content: random sources made
// of the tokens the rewrite reacts to.
TEST(Preprocess, KeepsEveryLineTerminator) {
  // "\n" is listed twice to make line breaks likelier. A lone "\r" drawn just before "\n" also
  // forms a CRLF, so pairs arise across token borders as well.
  const std::vector<std::string> tokens = {"x", "t", ".", "[", "]", " ", "\t", "+=", "-=", "=",
                                           "\"", "'", "\\", "--", "[[", "]]", "[=[", "]=]", "1",
                                           "\r", "\n", "\r\n", "\n", "\xC3\xA9", ";", "("};
  // The fixed seed makes a failing round come up again on the next run with the same standard
  // library.
  std::mt19937 rng(12345);
  // Gives the terminators in order: "a\r\nb\nc" yields {"\r\n", "\n"}, and the unterminated "c"
  // adds nothing.
  auto split = [](const std::string& s) {
    std::vector<std::string> terms;  // terminator of each line, in order
    std::size_t pos = 0;
    while (pos < s.size()) {
      auto nl = s.find('\n', pos);
      if (nl == std::string::npos) break;
      // The nl > pos test comes first because at nl == 0 the index nl - 1 would wrap around.
      terms.push_back(nl > pos && s[nl - 1] == '\r' ? "\r\n" : "\n");
      pos = nl + 1;
    }
    return terms;
  };
  int rewritten = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string src;
    const int n = std::uniform_int_distribution<int>(0, 40)(rng);
    for (int i = 0; i < n; ++i) src += tokens[rng() % tokens.size()];
    const std::string out = preprocess::preprocess(src);
    // ASSERT stops at the first bad source instead of reporting up to 3000, and PrintToString
    // shows its control characters as escapes.
    ASSERT_EQ(split(out), split(src)) << testing::PrintToString(src);
    // A source without any newline gives an empty list on both sides, so text that vanished
    // altogether would pass the check above.
    ASSERT_EQ(out.empty(), src.empty());
    if (out != src) ++rewritten;
  }
  EXPECT_GT(rewritten, 0);  // the generator does reach the rewrite
}

// --- Behaviour in a real Lua state ----------------------------------------

// Every standard library, debug included: the line checks need debug.getinfo.
assets::State new_state() {
  assets::State L(luaL_newstate());
  luaL_openlibs(L.get());
  return L;
}

// Compiles the preprocessed source under `chunk` and runs it; returns the
// error message or "" on success.
std::string run(lua_State* L, const std::string& source, const char* chunk = "game.lua") {
  const std::string code = preprocess::preprocess(source);
  // A failed load skips the call. Either failure leaves one error value on the stack, so the
  // single pop below balances both. The chunk name has no leading '@' or '=', which is why Lua
  // shows it as [string "game.lua"] in messages.
  if (luaL_loadbuffer(L, code.data(), code.size(), chunk) != LUA_OK ||
      lua_pcall(L, 0, 0, 0) != LUA_OK) {
    // Copied before the pop, since Lua guarantees the pointer only while the value is on the
    // stack.
    std::string msg = lua_tostring(L, -1);
    lua_pop(L, 1);
    // An empty message is replaced so that a failure can't be taken for the "" that means success.
    return msg.empty() ? "(empty error)" : msg;
  }
  return "";
}

// A global that is unset or not a number reads as 0, so a check for 0 through this helper would
// prove little; the values expected below are all non-zero.
double global_number(lua_State* L, const char* name) {
  lua_getglobal(L, name);
  const double v = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return v;
}

TEST(PreprocessLua, RewrittenCodeComputesTheValues) {
  auto L = new_state();
  const std::string src =
      "hp, dmg = 10, 3\n"
      "hp -= dmg * 2\n"
      "t = {a = {{b = 5}}}; i = 1\n"
      "t.a[i].b *= 2 + 1 -- precedence of the right-hand side\n"
      "tb = t.a[1].b\n"
      "n = 17\n"
      "n %= 5\n"
      "q = 9\n"
      "q /= 2 + 1\n"
      "calls, arr = 0, {0}\n"
      "function f() calls = calls + 1; return 1 end\n"
      "arr[f()] += 10\n"
      "a1 = arr[1]\n"
      "s = [[\n"
      "hp += 100\n"
      "]]\n"
      "slen = #s\n"
      "  --[==[\n"
      "  hp += 1000\n"
      "  ]==]\n"
      "k = {['x y'] = 1}\n"
      "k['x y'] -= -4\n"
      "kx = k['x y']\n";
  ASSERT_EQ(run(L.get(), src), "");
  EXPECT_EQ(global_number(L.get(), "hp"), 4);
  // 5 * (2 + 1); without the added parentheses it would be 5 * 2 + 1 = 11.
  EXPECT_EQ(global_number(L.get(), "tb"), 15);
  EXPECT_EQ(global_number(L.get(), "n"), 2);
  // 9 / (2 + 1); without the parentheses 9 / 2 + 1 would give 5.5.
  EXPECT_EQ(global_number(L.get(), "q"), 3);
  EXPECT_EQ(global_number(L.get(), "a1"), 10);
  EXPECT_EQ(global_number(L.get(), "calls"), 2);  // the index expression runs twice
  // Lua drops the newline right after [[, which leaves nine characters and a newline. Had the line
  // been rewritten to "hp = hp + (100)", the length would be 16.
  EXPECT_EQ(global_number(L.get(), "slen"), 10);  // "hp += 100\n" stayed as written
  EXPECT_EQ(global_number(L.get(), "kx"), 5);
}

// Lines of `source` (1-based) that contain `marker`.
std::vector<lua_Integer> lines_with(const std::string& source, const std::string& marker) {
  std::vector<lua_Integer> lines;
  lua_Integer line = 1;
  std::size_t pos = 0;
  // The <= lets the loop look at the empty piece after a final newline, where substr at size() is
  // still valid; the break below is what ends the loop.
  while (pos <= source.size()) {
    auto nl = source.find('\n', pos);
    auto end = nl == std::string::npos ? source.size() : nl;
    if (source.substr(pos, end - pos).find(marker) != std::string::npos) lines.push_back(line);
    if (nl == std::string::npos) break;
    pos = nl + 1;
    ++line;
  }
  return lines;
}

// Expects bare "\n" endings: a "\r\n" already in the text would turn into "\r\r\n".
std::string with_crlf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Lua reports the lines of the file as written, before and after rewritten
// lines, long strings and long comments, with either line ending.
TEST(PreprocessLua, LineNumbersStayThoseOfTheFile) {
  // here() notes the line of its caller: level 0 is getinfo, level 1 is here() and level 2 the
  // code that called it. It returns 0 so that it can stand in a right-hand side without upsetting
  // the arithmetic, as in x / (1 + 0). The calls sit on rewritten lines and just behind the end of
  // a long string and a long comment.
  const std::string src =
      "hits = {}\n"
      "function here() hits[#hits + 1] = debug.getinfo(2, 'l').currentline; return 0 end\n"
      "x, t = 0, {a = {0}}\n"
      "x += here()\n"
      "t.a[1] -= here() -- comment\n"
      "local s = [==[\n"
      "x += 1\n"
      "]==] here()\n"
      "--[[ x += 1\n"
      "x *= 2 ]] here()\n"
      "  x %= 7 + here()\n"
      "local function g()\n"
      "  x /= 1 + here()\n"
      "  error('boom')\n"
      "end\n"
      "g()\n";
  const auto expected_hits = lines_with(src, "here()");
  const auto error_line = lines_with(src, "error('boom')").at(0);
  // Also keeps begin() + 1 below within the vector.
  ASSERT_EQ(expected_hits.size(), 7u);  // definition + six calls

  // The line numbers taken from the "\n" text serve both versions, because Lua counts "\r\n" as
  // one line break.
  for (const std::string& text : {src, with_crlf(src)}) {
    auto L = new_state();
    const std::string err = run(L.get(), text, "main.lua");
    EXPECT_NE(err.find("[string \"main.lua\"]:" + std::to_string(error_line) + ": boom"), std::string::npos)
        << err;
    // The script ends in error('boom'), but hits is a global and outlives the failed call. The
    // table stays on top of the stack through the loop: each value is popped again, so -1 means
    // the table at the next lua_geti.
    lua_getglobal(L.get(), "hits");
    std::vector<lua_Integer> hits;
    for (lua_Integer i = 1; i <= luaL_len(L.get(), -1); ++i) {
      lua_geti(L.get(), -1, i);
      hits.push_back(lua_tointeger(L.get(), -1));
      lua_pop(L.get(), 1);
    }
    // The first marker is the definition of here() itself, never called there.
    EXPECT_EQ(hits, std::vector<lua_Integer>(expected_hits.begin() + 1, expected_hits.end()));
  }
}

// What the rewrite cannot handle is left to the compiler, with its own message.
TEST(PreprocessLua, UnhandledConstructsFailInTheCompiler) {
  auto L = new_state();
  const std::string err = run(L.get(), "x = 1\n\nx += [[text]]\n", "bad.lua");
  EXPECT_NE(err.find("[string \"bad.lua\"]:3:"), std::string::npos) << err;
}

}  // namespace

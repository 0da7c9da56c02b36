// The command line as a user meets it: help, version, usage errors, path resolution.
#include <gtest/gtest.h>

#include "support/display.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using testing_support::ProcessOptions;
using testing_support::run_pomki;
using testing_support::TempDir;

namespace {

// NO_COLOR keeps escape codes out of the output, so tests can compare it as plain text.
ProcessOptions plain() {
  ProcessOptions o;
  o.env["NO_COLOR"] = "1";
  o.env["DISPLAY"] = std::nullopt;  // nothing here may open a window
  return o;
}

// Relative paths in the arguments, and the default \".\", resolve against this folder instead of
// wherever the tests were started.
ProcessOptions in(const TempDir& dir) {
  ProcessOptions o = plain();
  o.cwd = dir.path();
  return o;
}

TEST(Cli, VersionPrintsNameAndVersion) {
  for (const char* flag : {"--version", "-V"}) {
    auto r = run_pomki({flag}, plain());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "pomki 0.6.1\n");
  }
}

TEST(Cli, NoArgumentsShowsHelpListingCommandsInOrder) {
  auto r = run_pomki({}, plain());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Rapid 2D game prototyping with Lua"), std::string::npos);
  size_t at = 0;
  // Each search starts where the last command was found, so a command listed too early is not
  // found and fails. The two spaces before and the one after a name match it as a list entry and
  // not as a word within a sentence.
  for (const char* cmd : {"run", "dev", "init", "tools", "templates", "export", "update", "refresh"}) {
    size_t found = r.out.find(std::string("  ") + cmd + " ", at);
    ASSERT_NE(found, std::string::npos) << cmd << " missing or out of order in:\n" << r.out;
    at = found;
  }
  // Running without arguments and asking for help must print exactly the same text.
  EXPECT_EQ(run_pomki({"--help"}, plain()).out, r.out);
}

TEST(Cli, CommandHelpShowsArgumentsAndOptions) {
  // The texts are fragments to be found anywhere in the output, so line wrapping between them and
  // column widths may change without breaking the test. `templates` stands without --help, as it
  // prints its help when no subcommand is given.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> texts;
  } cases[] = {
      {{"run", "--help"},
       {"Run a game (no live-reload). Defaults to the current directory",
        "Path to a .lua file or a directory with main.lua. Defaults to \".\""}},
      {{"dev", "--help"}, {"F5 resets state", "PATH"}},
      {{"init", "--help"}, {"Directory to initialize. Defaults to \".\". Created if missing"}},
      {{"templates"}, {"list", "Show what's cached and total disk usage", "clear", "Wipe every cached template"}},
      {{"export", "--help"},
       {"-o,--output", "OUTPUT", "--target", "TARGET", "`bundle` writes only the bundle", "--template-path",
        "--template-url", "--no-cache", "Bypass the local template cache and re-download", "--web-shell",
        "--allow-errors", "Export even when Lua files of the game do not compile",
        "macOS aarch64 fused exe, packaged as `<name>-macos.zip`"}},
      {{"refresh", "--help"},
       {"-y,--yes", "Skip prompts and overwrite all engine-managed files that differ", "--dry-run",
        "Report what would change without writing anything"}},
      {{"update", "--help"}, {"Update the pomki binary in place to the latest GitHub release"}},
  };
  for (const auto& c : cases) {
    auto r = run_pomki(c.args, plain());
    EXPECT_EQ(r.status, 0) << c.args[0];
    for (const auto& t : c.texts) EXPECT_NE(r.out.find(t), std::string::npos) << t << " not in:\n" << r.out;
  }
}

TEST(Cli, UsageErrorsExitWithTwo) {
  // One case for each kind of misuse: an unknown command, two pairs of options that exclude each
  // other, an unknown target, one argument too many and an unknown subcommand. Status 2 sets these
  // apart from failures while carrying out a valid command, which exit with 1.
  const std::vector<std::vector<std::string>> cases = {
      {"frobnicate"},
      {"refresh", "--yes", "--dry-run"},
      {"export", "--template-path", "a", "--template-url", "b"},
      {"export", "--target", "playstation"},
      {"run", "a", "b"},
      {"templates", "wipe"},
  };
  for (const auto& args : cases) {
    auto r = run_pomki(args, plain());
    EXPECT_EQ(r.status, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_FALSE(r.err.empty());
  }
}

TEST(Cli, MistypedWordsAreNamedWithTheClosestCommand) {
  const std::string more = "\nRun with --help for more information.\n";
  // Near misses get a suggestion, such as `exprot` for `export` with two letters swapped, while
  // `frobnicate` resembles no command and gets none. Options and subcommands follow the same rule.
  // The whole of stderr is compared, so extra lines fail as well.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"runn", "x"}, "Unknown command 'runn'. Did you mean 'run'?" + more},
      {{"exprot"}, "Unknown command 'exprot'. Did you mean 'export'?" + more},
      {{"frobnicate"}, "Unknown command 'frobnicate'." + more},
      {{"--foo"}, "Unknown option '--foo'." + more},
      {{"--verison"}, "Unknown option '--verison'. Did you mean '--version'?" + more},
      {{"-x"}, "Unknown option '-x'." + more},
      {{"templates", "lst"}, "Unknown command 'lst'. Did you mean 'list'?" + more},
  };
  for (const auto& c : cases) {
    auto r = run_pomki(c.args, plain());
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Cli, TemplatesHelpNamesTheProgram) {
  // The first element spells out its type because a bare nested brace list gives the loop nothing
  // to deduce one from.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"templates"}, {"templates", "--help"}}) {
    auto r = run_pomki(args, plain());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: pomki templates "), std::string::npos) << r.out;
  }
}

TEST(Cli, UnresolvablePathsPrintOneErrorAndExitOne) {
  TempDir dir;
  // Writing a file creates the folder around it, which gives a directory that exists but has no
  // main.lua.
  dir.write("empty/.keep", "");
  // Nothing named game.POMKI exists here, yet the message is about bundles: `dev` must turn the
  // extension down, in either case, before it looks for the file.
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"run", "nope"},
       "script not found: 'nope'. Pass a .lua file, a directory with main.lua, or a name with a sibling .lua."},
      {{"run"}, "no main.lua found in directory '.'. Create a main.lua there, or pass a .lua file directly."},
      {{"dev", "empty"},
       "no main.lua found in directory 'empty'. Create a main.lua there, or pass a .lua file directly."},
      {{"dev", "game.POMKI"}, "live-reload (`pomki dev`) only works on source projects, not .pomki bundles"},
      {{"run", "missing.pomki"}, "loading bundle from missing.pomki: "},
  };
  for (const auto& c : cases) {
    auto r = run_pomki(c.args, in(dir));
    EXPECT_EQ(r.status, 1) << c.line;
    // rfind with position 0 tests for a prefix. The line for missing.pomki ends in a cause that is
    // left open here, so the full text is not compared.
    EXPECT_EQ(r.err.rfind("[pomki] " + c.line, 0), 0u) << r.err;
    // Exactly one line feed means one error line, with no second report of the same failure.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(Cli, ErrorsAreColouredOnATerminalUnlessNoColorIsSet) {
  TempDir dir;
  const std::string text =
      "script not found: 'nope'. Pass a .lua file, a directory with main.lua, or a name with a sibling .lua.";
  // With NO_COLOR unset the prefix is dim (code 2) and the message red (code 31), each closed by a
  // reset (code 0). With the variable set, the same text must come without any codes.
  struct Case {
    std::optional<std::string> no_color;
    std::string line;
  } cases[] = {
      {std::nullopt, "\x1b[2m[pomki]\x1b[0m \x1b[31m" + text + "\x1b[0m\n"},
      {"", "[pomki] " + text + "\n"},
  };
  for (const auto& c : cases) {
    ProcessOptions o = in(dir);
    o.env["NO_COLOR"] = c.no_color;
    // Colour also depends on stderr being a terminal, so the process needs one here for the first
    // case to show it.
    o.stderr_terminal = true;
    auto r = run_pomki({"run", "nope"}, o);
    EXPECT_EQ(r.status, 1);
    std::string err = r.err;
    std::erase(err, '\r');  // the terminal turns line feeds into CR LF
    EXPECT_EQ(err, c.line);
  }
}

}  // namespace

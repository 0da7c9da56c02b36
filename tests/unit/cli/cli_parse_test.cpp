/*
 * Checks how command-line arguments turn into an export command: which defaults hold when an
 * option is absent, and which given values are kept. A helper builds the argument array and
 * unwraps the parser's variant, and the tests then take the export alternative out of the command.
 */
#include "cli/cli.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<cli::Command> parse(std::vector<const char*> args) {
  // The parser gets a C-style argv, whose slot 0 is the program name, so {"export"} reaches it as
  // two arguments.
  args.insert(args.begin(), "pomki");
  auto r = cli::parse(static_cast<int>(args.size()), args.data());
  if (auto* c = std::get_if<cli::Command>(&r)) return *c;
  return std::nullopt;
}

TEST(CliParse, ExportOptionsStayNoneUnlessGiven) {
  auto c = parse({"export"});
  ASSERT_TRUE(c);
  // std::get throws if the parser chose another command, which gtest reports as a failure.
  const auto& e = std::get<cli::ExportCmd>(*c);
  EXPECT_EQ(e.path, ".");
  EXPECT_EQ(e.target, exporter::ExportTarget::All);
  EXPECT_FALSE(e.output || e.template_path || e.template_url || e.web_shell || e.no_cache);
}

TEST(CliParse, ExportOptionsKeepWhatWasGivenEvenWhenEmpty) {
  auto c = parse({"export", "game", "-o", "", "--target", "web", "--template-url", "http://127.0.0.1/t.tar.gz",
                  "--web-shell", "shell.html", "--no-cache"});
  ASSERT_TRUE(c);
  const auto& e = std::get<cli::ExportCmd>(*c);
  EXPECT_EQ(e.path, "game");
  // An empty -o must stay distinct from no -o: optional("") is set, nullopt is not.
  EXPECT_EQ(e.output, std::optional<std::string>(""));
  EXPECT_EQ(e.target, exporter::ExportTarget::Web);
  EXPECT_EQ(e.template_path, std::nullopt);
  EXPECT_EQ(e.template_url, std::optional<std::string>("http://127.0.0.1/t.tar.gz"));
  EXPECT_EQ(e.web_shell, std::optional<std::string>("shell.html"));
  EXPECT_TRUE(e.no_cache);

  auto p = parse({"export", "--template-path", "dist"});
  ASSERT_TRUE(p);
  EXPECT_EQ(std::get<cli::ExportCmd>(*p).template_path, std::optional<std::string>("dist"));
}

}  // namespace

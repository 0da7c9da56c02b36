/*
 * Turns the command line into one Command value, or into an exit code when there is nothing to
 * run. A Parser registers the subcommands and options with CLI11, bound to its own members; after
 * a successful parse, command() gathers those members into the struct of the chosen subcommand.
 * Help and version requests answer 0, mistakes answer 2. When a command is missing because of an
 * unrecognised word, the message names that word and may suggest a near match.
 */
#include "cli/cli.hpp"

#include <CLI/CLI.hpp>

#include <iostream>
#include <map>

#include "cli/suggest.hpp"

namespace cli {

namespace {

constexpr const char* kRunPathHelp = "Path to a .lua file or a directory with main.lua. Defaults to \".\"";

// The --target names, mapped onto what the export writes.
const std::map<std::string, exporter::ExportTarget>& target_names() {
  using exporter::ExportTarget;
  // The one source of accepted names: the --target check takes its list from the keys, and
  // command() looks the text up here.
  static const std::map<std::string, ExportTarget> names = {
      {"all", ExportTarget::All},         {"bundle", ExportTarget::Bundle}, {"linux", ExportTarget::Linux},
      {"macos", ExportTarget::Macos},     {"windows", ExportTarget::Windows}, {"web", ExportTarget::Web},
  };
  return names;
}

// Written by hand, apart from target_names(): a target added there needs its own line here as
// well.
std::string target_help() {
  return "What to produce. `all` (default) emits every platform zip plus the portable `.pomki` bundle. "
         "`bundle` writes only the bundle. `linux` / `macos` / `windows` / `web` write one platform zip. "
         "Templates auto-fetch by version on first use; override with `--template-path` or `--template-url`\n"
         "Possible values:\n"
         "  - all:     All four platform zips plus the portable `.pomki` bundle\n"
         "  - bundle:  Portable `.pomki` bundle file (run with `pomki run`)\n"
         "  - linux:   Linux x86_64 fused exe, packaged as `<name>-linux.zip`\n"
         "  - macos:   macOS aarch64 fused exe, packaged as `<name>-macos.zip`\n"
         "  - windows: Windows x86_64 fused exe, packaged as `<name>-windows.zip`\n"
         "  - web:     Web export packaged as `<name>-web.zip` (index.html + pomki.{js,wasm} + game.pomki)";
}

// Owns the parser and the values it fills, so commands can be read back after parsing.
struct Parser {
  // CLI11 keeps references to the members below and writes into them while parsing, so a Parser
  // must stay where it was built.
  CLI::App app{kAbout, kName};
  // Shared by each subcommand that takes PATH; a single one is chosen per call, so they cannot
  // clash.
  std::string path = ".";
  ExportCmd export_cmd;
  RefreshCmd refresh;
  std::string target_text = "all";
  std::string debug_text;
  // Its count tells a bare --debug, which leaves debug_text empty, from no --debug at all.
  CLI::Option* debug_opt = nullptr;

  // These pointers are borrowed: app owns its subcommands and options, and they are read after
  // parsing to see which were given.
  CLI::App* run_app = nullptr;
  CLI::App* dev_app = nullptr;
  CLI::App* init_app = nullptr;
  CLI::App* tools_app = nullptr;
  CLI::App* templates_app = nullptr;
  CLI::App* templates_list = nullptr;
  CLI::App* templates_clear = nullptr;
  CLI::App* export_app = nullptr;
  CLI::App* update_app = nullptr;
  CLI::App* refresh_app = nullptr;
  CLI::Option* tpath_opt = nullptr;
  CLI::Option* turl_opt = nullptr;

  Parser() {
    app.set_version_flag("-V,--version", std::string(kName) + " " + version::kText, "Print version");
    app.set_help_flag("-h,--help", "Print help");
    // Exactly one command is needed; without it parsing throws RequiredError, which parse()
    // handles.
    app.require_subcommand(1);

    run_app = app.add_subcommand("run", "Run a game (no live-reload). Defaults to the current directory");
    run_app->add_option("PATH", path, kRunPathHelp);
    dev_app = app.add_subcommand(
        "dev", "Run a game with live-reload on save. F5 resets state. Defaults to the current directory");
    dev_app->add_option("PATH", path, kRunPathHelp);
    // expected(0, 1) makes the value optional, so the check must accept the empty text as well as
    // a port from 0 to 65535.
    debug_opt = dev_app
                    ->add_option("--debug", debug_text,
                                 "Listen for a debugger (Debug Adapter Protocol) on 127.0.0.1, port 4711 unless "
                                 "given (--debug=PORT)")
                    ->expected(0, 1)
                    ->option_text("[=PORT]")
                    ->check(CLI::Range(0, 65535) | CLI::IsMember({""}));
    init_app = app.add_subcommand("init",
                                  "Bootstrap a new project (main.lua, .luarc.json, .gitignore, LSP stubs, "
                                  "embedded docs). Defaults to the current directory");
    init_app->add_option("PATH", path, "Directory to initialize. Defaults to \".\". Created if missing");
    tools_app = app.add_subcommand(
        "tools",
        "Open the Pomki tools window (jukebox, tile picker, save inspector, color palette). Defaults to the current "
        "directory");
    tools_app->add_option("PATH", path,
                          "Path to the game project (dir or .lua file). Defaults to \".\". Tools use this to "
                          "locate sprites.png, sfx/, etc");
    templates_app = app.add_subcommand("templates", "Inspect or wipe the local template cache");
    templates_app->require_subcommand(1);
    templates_list = templates_app->add_subcommand("list", "Show what's cached and total disk usage");
    templates_clear = templates_app->add_subcommand("clear", "Wipe every cached template");

    export_app = app.add_subcommand("export",
                                    "Export a game as shippable artifacts (zips per platform + `.pomki` "
                                    "bundle). Defaults to the current directory");
    export_app->add_option("PATH", path, kRunPathHelp);
    // Optional values stay none unless the option is given (even as "").
    export_app->add_option("-o,--output", export_cmd.output,
                           "Output path. Defaults to `export/` for `all`, `<name>.pomki` for "
                           "`bundle`, `<name>-<target>.zip` otherwise")
        ->option_text("OUTPUT");
    std::vector<std::string> names;
    for (const auto& [name, _] : target_names()) names.push_back(name);
    // Only names in the map pass this check, so the at() in command() finds its key.
    export_app->add_option("--target", target_text, target_help())
        ->option_text("TARGET [default: all]")
        ->check(CLI::IsMember(names));
    tpath_opt = export_app
                    ->add_option("--template-path", export_cmd.template_path,
                                 "Local template, either a release archive (`.tar.gz` for linux/macos/web, "
                                 "`.zip` for windows) or an already-extracted directory containing the runtime "
                                 "files. Pointing at the local wasm build dir is the easy way to test web "
                                 "exports while iterating: `--template-path build-release/web`")
                    ->option_text("TEMPLATE_PATH");
    turl_opt = export_app
                   ->add_option("--template-url", export_cmd.template_url,
                                "HTTP(S) URL to fetch a release-archive template from. Useful for forks, "
                                "mirrors, and air-gapped registries")
                   ->option_text("TEMPLATE_URL");
    // Giving both template sources fails the parse, so command() never has to choose between them.
    tpath_opt->excludes(turl_opt);
    turl_opt->excludes(tpath_opt);
    export_app->add_flag("--no-cache", export_cmd.no_cache, "Bypass the local template cache and re-download");
    export_app->add_flag("--allow-errors", export_cmd.allow_errors,
                         "Export even when Lua files of the game do not compile (a deliberate test build)");
    export_app->add_flag("--force", export_cmd.force,
                         "Overwrite an output file that is not an earlier export of the same kind");
    export_app
        ->add_option("--web-shell", export_cmd.web_shell,
                     "Custom HTML shell for the web export (the page that hosts the canvas). "
                     "Defaults to `<project>/shell.html` when present, otherwise the shell baked "
                     "into the web template. Ignored for non-web targets")
        ->option_text("WEB_SHELL");

    update_app = app.add_subcommand("update", "Update the pomki binary in place to the latest GitHub release");
    refresh_app = app.add_subcommand("refresh",
                                     "Re-sync engine-managed files (POMKI.md, meta/pomki.lua, .luarc.json) "
                                     "from the running engine version. Interactive by default; never touches "
                                     "main.lua or .gitignore");
    refresh_app->add_option("PATH", path, "Path to the project root. Defaults to \".\"");
    auto* yes = refresh_app->add_flag("-y,--yes", refresh.yes,
                                      "Skip prompts and overwrite all engine-managed files that differ");
    auto* dry = refresh_app->add_flag("--dry-run", refresh.dry_run,
                                      "Report what would change without writing anything");
    // Overwriting without asking and writing nothing contradict each other, so giving both fails
    // the parse.
    yes->excludes(dry);
    dry->excludes(yes);
  }

  // Meant for after a successful parse, when exactly one top-level command is marked as parsed.
  // The tests go through the commands in turn, and refresh needs none, being the one left.
  Command command() const {
    if (run_app->parsed()) return RunCmd{path, false};
    if (dev_app->parsed()) {
      RunCmd r{path, true, std::nullopt};
      // No --debug leaves the port unset, a bare --debug means 4711, and --debug=5000 gives 5000.
      if (debug_opt->count() > 0) r.debug_port = debug_text.empty() ? 4711 : std::stoi(debug_text);
      return r;
    }
    if (init_app->parsed()) return InitCmd{path};
    if (tools_app->parsed()) return ToolsCmd{path};
    // When clear was not parsed the word was list, as templates requires one of the two.
    if (templates_app->parsed()) return TemplatesCmd{templates_clear->parsed()};
    if (export_app->parsed()) {
      // Copied because this method is const, and path and target are filled in from members
      // outside export_cmd.
      ExportCmd e = export_cmd;
      e.path = path;
      e.target = target_names().at(target_text);
      return e;
    }
    if (update_app->parsed()) return UpdateCmd{};
    RefreshCmd r = refresh;
    r.path = path;
    return r;
  }
};

// The names a mistyped word at this level may have meant: its commands, or
// its long options when the word looks like an option (every one-letter
// option is one edit away from every other, so those are never guessed).
std::vector<std::string> known_words(const CLI::App& level, bool option) {
  std::vector<std::string> words;
  if (option) {
    for (const CLI::Option* o : level.get_options())
      for (const auto& l : o->get_lnames()) words.push_back("--" + l);
  } else {
    // The overload with a filter gives every registered command; called without one, as in
    // unknown_word_message(), get_subcommands() gives those that were parsed.
    for (const CLI::App* sub : level.get_subcommands([](const CLI::App*) { return true; }))
      words.push_back(sub->get_name());
  }
  return words;
}

// When a command is required and what came instead is a word the parser did
// not know, the message names that word, and the closest command or option.
std::optional<std::string> unknown_word_message(const Parser& p) {
  // An unknown word after templates is compared with list and clear, otherwise with the top-level
  // names.
  const CLI::App* level = p.templates_app->parsed() ? p.templates_app : &p.app;
  // A command was found at this level, so the error is about something else and CLI11's own
  // message serves.
  if (!level->get_subcommands().empty()) return std::nullopt;
  const std::vector<std::string> rest = level->remaining();
  if (rest.empty()) return std::nullopt;
  const std::string& word = rest.front();
  // Both -x and --ouput count as options; a lone - is treated as a command word.
  const bool option = word.size() > 1 && word[0] == '-';
  std::string text = (option ? "Unknown option '" : "Unknown command '") + word + "'.";
  // For exprot the text is "Unknown command 'exprot'.", and the question is added only when
  // closest() finds a word near enough.
  if (auto near = suggest::closest(word, known_words(*level, option))) text += " Did you mean '" + *near + "'?";
  return text;
}

}  // namespace

std::variant<Command, int> parse(int argc, const char* const* argv) {
  Parser p;
  // Nothing to run: show the help rather than a missing-command error.
  if (argc <= 1) {
    std::cout << p.app.help();
    return 0;
  }
  // CLI11 would report a missing subcommand here; the help that names list and clear is shown
  // instead.
  if (argc == 2 && std::string(argv[1]) == "templates") {
    std::cout << p.templates_app->help(kName);
    return 0;
  }
  // ParseError is the base of the other exception types caught here, so its handler must stay last
  // or it would take them all.
  try {
    p.app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return p.app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return p.app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return p.app.exit(e);
  } catch (const CLI::RequiredError& e) {
    if (auto text = unknown_word_message(p)) std::cerr << *text << "\nRun with --help for more information.\n";
    else p.app.exit(e);
    return 2;
  } catch (const CLI::ParseError& e) {
    // Called for the message it prints; its own number is dropped, so a mistake of whatever kind
    // answers 2.
    p.app.exit(e);
    return 2;
  }
  return p.command();
}

}  // namespace cli

// What each command does once the command line is parsed, and how a user's
// path becomes a running game.
#include <filesystem>
#include <system_error>

#include "project/bundle.hpp"
#include "cli/cli.hpp"
#include "base/disk.hpp"
#include "session/session.hpp"
#include "base/utf8.hpp"
#include "project/script_path.hpp"
#include "project/vfs.hpp"
#if POMKI_NATIVE_TOOLS
#include "export/templates.hpp"
#include "scaffold/init.hpp"
#include "scaffold/refresh.hpp"
#include "export/export.hpp"
#include "scaffold/update.hpp"
#include "tools/tools_window.hpp"
#endif

namespace cli {

namespace fs = std::filesystem;

namespace {

// The text after the last dot of the final path component, if any.
std::optional<std::string> extension_of(const std::string& path) {
  // Only the last path component is looked at, so a dot in a folder name, as in "my.game/main",
  // does not count as an extension.
  return disk::split_name(fs::path(path).filename().string()).extension;
}

// The error for a command this build lacks; `what` is the command word, so "init" gives "`pomki
// init` is not available in this build".
Status not_available(const char* what) {
  return Error::message(std::string("`pomki ") + what + "` is not available in this build");
}

#if POMKI_NATIVE_TOOLS
// Listing and clearing work on the same "templates" folder under the cache root; without a root,
// its error is the command's result.
Status run_templates(const TemplatesCmd& command) {
  auto root = templates::cache_dir();
  if (!root) return root.error();
  const fs::path dir = *root / "templates";
  return command.clear ? templates::clear_cache(dir) : templates::list_cache(dir);
}
#endif

}  // namespace

Status start_session(const std::string& path, bool dev, std::optional<int> debug_port) {
  auto ext = extension_of(path);
  // Compared in lower case, so "Game.POMKI" is taken as a bundle too; any other path goes on to
  // script_path::resolve.
  if (ext && utf8::ascii_lower(*ext) == "pomki") {
    if (dev) return Error::message("live-reload (`pomki dev`) only works on source projects, not .pomki bundles");
    auto bundle = bundle::Bundle::load_from_path(path);
    if (!bundle) return Error::message("loading bundle from " + path + ": " + bundle.error().display());
    return session::run_bundle(std::move(*bundle));
  }
  auto script = script_path::resolve(path);
  if (!script) return script.error();
  // The debug port is handed on only here: a bundle is played without it.
  return session::run(vfs::FsBacked::from_script_path(*script), dev, debug_port);
}

// std::visit needs an overload for each alternative of Command, so a new command does not compile
// until the Visitor handles it. Add it to both branches of the #if, or one kind of build breaks.
// The overload's Status is returned unchanged.
Status dispatch(const Command& command) {
  struct Visitor {
    Status operator()(const RunCmd& c) const { return start_session(c.path, c.dev, c.debug_port); }
#if POMKI_NATIVE_TOOLS
    Status operator()(const InitCmd& c) const { return init::run(c.path); }
    Status operator()(const ToolsCmd& c) const { return tools::run(c.path); }
    Status operator()(const TemplatesCmd& c) const { return run_templates(c); }
    Status operator()(const ExportCmd& c) const { return exporter::run(c); }
    Status operator()(const UpdateCmd&) const { return update::run(); }
    Status operator()(const RefreshCmd& c) const { return refresh::run(c.path, c.yes, c.dry_run); }
#else
    // Builds for other systems leave out the code these need (downloads,
    // archives, POSIX file calls).
    Status operator()(const InitCmd&) const { return not_available("init"); }
    Status operator()(const TemplatesCmd&) const { return not_available("templates"); }
    Status operator()(const RefreshCmd&) const { return not_available("refresh"); }
    Status operator()(const ToolsCmd&) const { return not_available("tools"); }
    Status operator()(const ExportCmd&) const { return not_available("export"); }
    Status operator()(const UpdateCmd&) const { return not_available("update"); }
#endif
  };
  return std::visit(Visitor{}, command);
}

}  // namespace cli

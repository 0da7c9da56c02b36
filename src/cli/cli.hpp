// The command line of pomki: parsing into a Command, and running one.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "base/error.hpp"
#include "base/version.hpp"
#include "export/options.hpp"

namespace cli {

inline constexpr const char* kName = "pomki";
inline constexpr const char* kAbout = "Rapid 2D game prototyping with Lua";

struct RunCmd {
  std::string path;
  bool dev = false;
  std::optional<int> debug_port;  // dev --debug[=PORT]
};
struct InitCmd { std::string path; };
struct ToolsCmd { std::string path; };
struct TemplatesCmd { bool clear = false; };  // list otherwise
using ExportCmd = exporter::Options;
struct UpdateCmd {};
struct RefreshCmd { std::string path; bool yes = false; bool dry_run = false; };

using Command = std::variant<RunCmd, InitCmd, ToolsCmd, TemplatesCmd, ExportCmd, UpdateCmd, RefreshCmd>;

// Parses the process arguments. Help, version and usage errors are printed
// here and yield the exit status instead of a command (0, 0 and 2).
std::variant<Command, int> parse(int argc, const char* const* argv);

// Runs one parsed command.
Status dispatch(const Command& command);

// Plays a .pomki file or resolves a project path and plays it; blocks while
// the game runs. A debug port (dev only) starts the debugger on 127.0.0.1.
Status start_session(const std::string& path, bool dev, std::optional<int> debug_port = std::nullopt);

}  // namespace cli

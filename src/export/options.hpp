// What `pomki export` is asked for: the command line fills these in, the
// export reads nothing else.
#pragma once

#include <optional>
#include <string>

namespace exporter {

// What one export writes: every platform zip and the bundle, the bundle
// alone, or one platform's zip.
enum class ExportTarget { All, Bundle, Linux, Macos, Windows, Web };

struct Options {
  std::string path = ".";
  std::optional<std::string> output;
  ExportTarget target = ExportTarget::All;
  std::optional<std::string> template_path;
  std::optional<std::string> template_url;
  std::optional<std::string> web_shell;
  bool no_cache = false;
  // Ship even when Lua files of the game do not compile (a deliberate test build).
  bool allow_errors = false;
  bool force = false;  // overwrite an output that is not an earlier export
};

}  // namespace exporter

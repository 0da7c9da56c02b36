// `pomki refresh`: brings the engine-managed files of a project (.luarc.json,
// POMKI.md, meta/pomki.lua) in line with this engine version, asking first.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "scaffold/line_prompter.hpp"

namespace refresh {

// Creates the file's parent folders, then writes the whole content; a link at the
// path is replaced by the file, never written through.
Status write_file(const std::filesystem::path& path, std::string_view content);

// One question to the user, answered Yes, No, All or Quit.
using Ask = std::function<Result<scaffold::Answer>(const std::string& prompt)>;

// Compares, reports and (unless dry_run) writes each engine-managed file of the
// project directory `path`; with `yes` nothing is asked.
Status sync(const std::string& path, bool yes, bool dry_run, const Ask& ask);

// The command: refuses a path that is no directory, and a standard input that
// is no terminal when neither flag says what to do; asks on the terminal.
Status run(const std::string& path, bool yes, bool dry_run);

}  // namespace refresh

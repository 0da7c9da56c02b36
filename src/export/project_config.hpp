// A project's _config read without running the game: what an export names,
// sizes and decorates its output by, and what the tools window sizes tiles by.
#pragma once

#include <filesystem>

#include "script/config.hpp"

namespace exporter {

// _config in a throw-away state over the project of the entry script (API
// tables with dev false, require, the entry script). Any failure before
// _config gives the defaults without a message.
config::Config read_project_config(const std::filesystem::path& script);

}  // namespace exporter

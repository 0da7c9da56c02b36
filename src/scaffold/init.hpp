// `pomki init`: a new project with its starter script, editor settings,
// ignore list, user guide and editor stub file.
#pragma once

#include <string>

#include "base/error.hpp"

namespace init {

// Creates `path` (and its parents) and every scaffold file that is not there
// yet; what exists is reported as skipped and never touched.
Status run(const std::string& path);

}  // namespace init

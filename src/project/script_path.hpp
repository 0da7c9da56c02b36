// Which Lua file a path given by the user means: the file itself, a
// directory's main.lua, or a name's sibling .lua. Every command that takes a
// project path resolves it here.
#pragma once

#include <string>

#include "base/error.hpp"

namespace script_path {

// The Lua entry script for a path given by the user, or the message saying why there is none.
Result<std::string> resolve(const std::string& path);

}  // namespace script_path

// The check export runs before it ships a game: every Lua file of the bundle
// must compile as the engine will load it, so a player never gets a game that
// stops at a syntax error.
#pragma once

#include <string>
#include <vector>

#include "project/bundle.hpp"

namespace lua_check {

// One file that does not compile: "name:line: message", as Lua words it.
using Failure = std::string;

// Preprocesses and compiles (text only, nothing runs) each ".lua" entry of
// the bundle, in name order. `main_name` is how messages name the entry
// "main.lua", the main script's own file name.
std::vector<Failure> compile_all(const bundle::Bundle& bundle, const std::string& main_name);

}  // namespace lua_check

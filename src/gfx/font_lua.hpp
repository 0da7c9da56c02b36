// The Lua side of the built-in font: the real pomki.measure_text.
#pragma once

#include <lua.hpp>

#include <span>

#include "base/error.hpp"
#include "script/api_list.hpp"

namespace font {

// Replaces the placeholder pomki.measure_text with the real one (wrapped,
// declared as one string): width and height in pixels at size 12, measured
// up to the first NUL. The session adds "registering pomki.measure_text: ".
Status register_measure_text(lua_State* L);

// The font's functions of the pomki table, as its list declares them.
std::span<const api::Declaration> lua_functions();

}  // namespace font

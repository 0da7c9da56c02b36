// The script-facing input functions (input.held, input.mouse, ...), answering
// from the InputState the session samples once per frame.
#pragma once

#include <lua.hpp>

#include <memory>
#include <span>

#include "base/error.hpp"
#include "input/input.hpp"
#include "script/api_list.hpp"

namespace input {

// Makes the global `input` table of a fresh state with its constants: the
// actions LEFT ... BTN3, MOUSE_LEFT and MOUSE_RIGHT, every KEY_* of
// KEY_CONSTANTS, SOURCE_KEYBOARD / SOURCE_GAMEPAD and the STICK_CONSTANTS
// (a table setup of api::setup_api).
Status install_tables(lua_State* L);

// Installs every input.* function into the global `input` table. `state` is
// the session's shared InputState (each frame's sample is assigned into it);
// `cursor` is the shared cursor request the session applies once per frame.
Status register_input_api(lua_State* L, std::shared_ptr<const input::InputState> state,
                          std::shared_ptr<input::CursorRequest> cursor);

// Every function of the input table, as its list declares it.
std::span<const api::Declaration> lua_functions();

}  // namespace input

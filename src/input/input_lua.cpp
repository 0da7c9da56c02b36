#include "input/input_lua.hpp"

#include <cstdint>
#include <string>
#include <tuple>

#include "script/api_list.hpp"

namespace input {

namespace {

// What the input functions share with the session: the sampled state and the cursor request.
struct Shared {
  std::shared_ptr<const InputState> state;
  std::shared_ptr<CursorRequest> cursor;
};

using api::fn;
using api::Where;
using U = std::uint32_t;  // unsigned, so negative values are conversion errors

// The input table's functions.
constexpr auto INPUT = api::table(
    "input",
    fn("pressed", "action", Where::session, [](const Shared& s, U a) { return s.state->pressed(a); }),
    fn("held", "action", Where::session, [](const Shared& s, U a) { return s.state->held(a); }),
    fn("released", "action", Where::session, [](const Shared& s, U a) { return s.state->released(a); }),
    fn("mouse_held", "button", Where::session, [](const Shared& s, U b) { return s.state->mouse_button_held(b); }),
    fn("mouse_pressed", "button", Where::session,
       [](const Shared& s, U b) { return s.state->mouse_button_pressed(b); }),
    fn("mouse_released", "button", Where::session,
       [](const Shared& s, U b) { return s.state->mouse_button_released(b); }),
    fn("key_held", "key", Where::session, [](const Shared& s, U k) { return s.state->key_held(k); }),
    fn("key_pressed", "key", Where::session, [](const Shared& s, U k) { return s.state->key_pressed(k); }),
    fn("key_released", "key", Where::session, [](const Shared& s, U k) { return s.state->key_released(k); }),
    fn("mapping_for", "action", Where::session, [](const Shared& s, U a) { return s.state->mapping_for(a); }),
    fn("last_source", "", Where::session, [](const Shared& s) { return std::string(s.state->last_source()); }),
    fn("mouse", "", Where::session,
       [](const Shared& s) { return std::make_tuple(s.state->mouse[0], s.state->mouse[1]); }),
    fn("set_mouse_visible", "visible", Where::session,
       [](const Shared& s, bool visible) { s.cursor->set_visible(visible); }),
    fn("mouse_visible", "", Where::session, [](const Shared& s) { return s.cursor->visible; }));

constexpr auto DECLARED = api::declarations(INPUT);

}  // namespace

Status install_tables(lua_State* L) {
  lua_createtable(L, 0, ACTION_COUNT + 2 + static_cast<int>(KEY_CONSTANTS.size()) + 2);
  for (int a = 1; a <= ACTION_COUNT; ++a) api::set_integer_field(L, action_name(a), a);
  api::set_integer_field(L, "MOUSE_LEFT", 0);
  api::set_integer_field(L, "MOUSE_RIGHT", 1);
  for (const KeyConstant& k : KEY_CONSTANTS) api::set_integer_field(L, k.name, k.code);
  lua_pushliteral(L, "keyboard");
  lua_setfield(L, -2, "SOURCE_KEYBOARD");
  lua_pushliteral(L, "gamepad");
  lua_setfield(L, -2, "SOURCE_GAMEPAD");
  lua_setglobal(L, "input");
  return {};
}

Status register_input_api(lua_State* L, std::shared_ptr<const InputState> state,
                          std::shared_ptr<CursorRequest> cursor) {
  return api::install(L, INPUT, Shared{std::move(state), std::move(cursor)});
}

std::span<const api::Declaration> lua_functions() { return DECLARED; }

}  // namespace input

/*
 * Binds the sampled input to Lua in two steps: install_tables builds the global `input` table with
 * its constants, and register_input_api then adds the functions listed in INPUT. The query
 * functions read the InputState behind a shared pointer, so they answer from whichever frame was
 * last assigned into it. The cursor functions use the shared CursorRequest instead, where a change
 * waits until it is applied. Running install_tables again later would replace the global table,
 * functions included.
 */
#include "input/input_lua.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "script/api_list.hpp"

namespace input {

namespace {

// What the input functions share with the session: the sampled state, and
// the cursor request the session applies once per frame.
using State = std::shared_ptr<const InputState>;
using Cursor = std::shared_ptr<CursorRequest>;

using api::fn;
using api::fn_unchecked;
using api::Where;
using U = std::uint32_t;  // unsigned, so negative values are conversion errors

// An unknown stick name is an error on argument 1, but a player outside 1-4 is not:
// InputState::axis answers that with 0, 0. Without a player it reads across the pads.
Result<std::pair<float, float>> read_axis(const State& s, const std::string& stick, std::optional<U> player) {
  const std::optional<Stick> named = stick_named(stick);
  if (!named)
    return Error::message(lua::bad_argument_text(
        1, "input.axis", "unknown stick '" + stick + "' (input.STICK_LEFT, input.STICK_RIGHT or input.TRIGGERS)"));
  const std::array<float, 2> v = s->axis(*named, player);
  return std::pair<float, float>(v[0], v[1]);
}

// The connected pads in player order: {player = n, name = "..." or nil, family = "Xbox"}.
int push_pads(const State& s, lua_State* L) {
  lua_createtable(L, input_device::PAD_COUNT, 0);
  int n = 0;
  // i is the slot and n counts only connected pads, so the list has no holes. Pads in slots 0 and
  // 2 become entries 1 and 2, with player 1 and 3.
  for (int i = 0; i < input_device::PAD_COUNT; ++i) {
    const PadReading& pad = s->pads[i];
    if (!pad.available) continue;
    lua_createtable(L, 0, 3);
    api::set_integer_field(L, "player", i + 1);
    // A nameless pad gets no field at all, which Lua reads as nil.
    if (pad.name) {
      lua::push(L, *pad.name);
      lua_setfield(L, -2, "name");
    }
    lua_pushstring(L, pad.family.name());
    lua_setfield(L, -2, "family");
    // Pops the finished record, leaving the list on top of the stack for the next pad.
    lua_rawseti(L, -2, ++n);
  }
  // The list is the single result, an empty table when no pad is connected.
  return 1;
}

// The input table's functions.
constexpr auto INPUT = api::table(
    "input",
    fn("pressed", "action, player", Where::session, {"number", "any"},
       [](const State& s, U a, std::optional<U> p) { return p ? s->pressed(a, *p) : s->pressed(a); }),
    fn("held", "action, player", Where::session, {"number", "any"},
       [](const State& s, U a, std::optional<U> p) { return p ? s->held(a, *p) : s->held(a); }),
    fn("released", "action, player", Where::session, {"number", "any"},
       [](const State& s, U a, std::optional<U> p) { return p ? s->released(a, *p) : s->released(a); }),
    fn("axis", "stick, player", Where::session, {"string", "any"},
       [](const State& s, std::string stick, std::optional<U> p) { return read_axis(s, stick, p); }),
    fn_unchecked("pads", "", Where::session, [](const State& s, lua_State* L) { return push_pads(s, L); }),
    fn("mouse_held", "button", Where::session, [](const State& s, U b) { return s->mouse_button_held(b); }),
    fn("mouse_pressed", "button", Where::session,
       [](const State& s, U b) { return s->mouse_button_pressed(b); }),
    fn("mouse_released", "button", Where::session,
       [](const State& s, U b) { return s->mouse_button_released(b); }),
    fn("key_held", "key", Where::session, [](const State& s, U k) { return s->key_held(k); }),
    fn("key_pressed", "key", Where::session, [](const State& s, U k) { return s->key_pressed(k); }),
    fn("key_released", "key", Where::session, [](const State& s, U k) { return s->key_released(k); }),
    fn("mapping_for", "action", Where::session, [](const State& s, U a) { return s->mapping_for(a); }),
    fn("last_source", "", Where::session, [](const State& s) { return std::string(s->last_source()); }),
    fn("mouse", "", Where::session,
       [](const State& s) { return std::make_tuple(s->mouse[0], s->mouse[1]); }),
    fn("wheel", "", Where::session,
       [](const State& s) { return std::make_tuple(s->wheel[0], s->wheel[1]); }),
    fn("text", "", Where::session, [](const State& s) { return s->text; }),
    fn("set_mouse_visible", "visible", Where::session,
       [](const Cursor& c, bool visible) { c->set_visible(visible); }),
    fn("mouse_visible", "", Where::session, [](const Cursor& c) { return c->visible; }));

// Has static storage, so the span lua_functions hands out stays valid for the whole run.
constexpr auto DECLARED = api::declarations(INPUT);

}  // namespace

Status install_tables(lua_State* L) {
  // Room for the constants alone: 7 + 2 + 80 + 2 + 3 = 94 fields.
  lua_createtable(L, 0,
                  ACTION_COUNT + 2 + static_cast<int>(KEY_CONSTANTS.size()) + 2 + static_cast<int>(STICK_CONSTANTS.size()));
  for (int a = 1; a <= ACTION_COUNT; ++a) api::set_integer_field(L, action_name(a), a);
  // These values index the mouse arrays of InputState, left first.
  api::set_integer_field(L, "MOUSE_LEFT", 0);
  api::set_integer_field(L, "MOUSE_RIGHT", 1);
  for (const KeyConstant& k : KEY_CONSTANTS) api::set_integer_field(L, k.name, k.code);
  // The same two strings last_source returns, so scripts can compare its answer with these fields.
  lua_pushliteral(L, "keyboard");
  lua_setfield(L, -2, "SOURCE_KEYBOARD");
  lua_pushliteral(L, "gamepad");
  lua_setfield(L, -2, "SOURCE_GAMEPAD");
  for (const StickConstant& c : STICK_CONSTANTS) {
    lua_pushstring(L, c.value);
    lua_setfield(L, -2, c.name);
  }
  // Pops the table, so the stack ends as it began.
  lua_setglobal(L, "input");
  return {};
}

Status register_input_api(lua_State* L, std::shared_ptr<const InputState> state,
                          std::shared_ptr<CursorRequest> cursor) {
  // The functions work on these very objects, so a new frame has to be assigned into the existing
  // InputState; pointing the session at another one would leave scripts reading the old frame.
  return api::install(L, INPUT, state, cursor);
}

std::span<const api::Declaration> lua_functions() { return DECLARED; }

}  // namespace input

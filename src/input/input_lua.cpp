#include "input/input_lua.hpp"

#include <cstdint>
#include <string>
#include <tuple>

#include "script/api.hpp"
#include "script/lua_bind.hpp"

namespace input {

namespace {

// Installs input.<field>(n): one unsigned number, so negative values are conversion errors.
template <class Query>
Status set_query(lua_State* L, const char* field, std::shared_ptr<const input::InputState> state, Query query) {
  return api::set_function(L, "input", field, [state, query](std::uint32_t n) { return query(*state, n); });
}

}  // namespace

Status register_input_api(lua_State* L, std::shared_ptr<const input::InputState> state,
                          std::shared_ptr<input::CursorRequest> cursor) {
  using S = const input::InputState&;
  struct Query {
    const char* field;
    bool (*test)(S, std::uint32_t);
  };
  static constexpr Query QUERIES[] = {
      {"pressed", [](S s, std::uint32_t a) { return s.pressed(a); }},
      {"held", [](S s, std::uint32_t a) { return s.held(a); }},
      {"released", [](S s, std::uint32_t a) { return s.released(a); }},
      {"mouse_held", [](S s, std::uint32_t b) { return s.mouse_button_held(b); }},
      {"mouse_pressed", [](S s, std::uint32_t b) { return s.mouse_button_pressed(b); }},
      {"mouse_released", [](S s, std::uint32_t b) { return s.mouse_button_released(b); }},
      {"key_held", [](S s, std::uint32_t k) { return s.key_held(k); }},
      {"key_pressed", [](S s, std::uint32_t k) { return s.key_pressed(k); }},
      {"key_released", [](S s, std::uint32_t k) { return s.key_released(k); }},
  };
  for (const Query& q : QUERIES)
    if (auto s = set_query(L, q.field, state, q.test); !s) return s;

  if (auto s = set_query(L, "mapping_for", state, [](S st, std::uint32_t a) { return st.mapping_for(a); }); !s)
    return s;
  if (auto s = api::set_function(L, "input", "last_source",
                                 [state]() { return std::string(state->last_source()); });
      !s)
    return s;
  if (auto s = api::set_function(L, "input", "mouse",
                                 [state]() { return std::make_tuple(state->mouse[0], state->mouse[1]); });
      !s)
    return s;
  if (auto s = api::set_function(L, "input", "set_mouse_visible", [cursor](bool visible) { cursor->set_visible(visible); });
      !s)
    return s;
  return api::set_function(L, "input", "mouse_visible", [cursor]() { return cursor->visible; });
}

}  // namespace input

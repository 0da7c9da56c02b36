// The script-facing API: the global tables of a fresh state, the
// argument-checking wrapper every engine function goes through, the
// per-frame update and draw scopes, and the capture of callback errors.
//
// A module fills its tables from one list of entries (script/api_list.hpp),
// which walks api::set_function for the functions installed for the whole
// session and Scope::bind for the ones bound into each scope:
//
//   // input_lua.cpp: installed once at start-up
//   constexpr auto INPUT = api::table("input",
//       api::fn("pressed", "action", api::Where::session,
//               [](const State& s, std::uint32_t a) { return s->pressed(a); }), ...);
//   Status register_input_api(lua_State* L, ...) { return api::install(L, INPUT, state, cursor); }
//
// The declared Lua types come from the parameter types (numbers for integers
// and floats, "boolean", "string"). Functions taking the raw state, or
// arguments of any type, declare them by hand: api::fn("save", "t",
// api::Where::session, {"table"}, raw) in project/save_lua.cpp, which
// api::install hands to set_function(L, "pomki", "save", {"table"}, raw).
//
// Binding into a scope (the session makes one per callback, each module
// binds its functions into it, then the session runs the callback), as
// run_draw in session/frame.cpp does every frame:
//
//   api::Scope scope(s.L());
//   (void)gfx::bind_draw_functions(scope, draw_context(s));  // gfx_lua.cpp: api::bind(scope, GFX, ...)
//   api::record_err("_draw", scope.call(s.draw_fn, dt), s.last_error);
//   // scope destroyed here: every function bound in it is now invalid
//
// Scope::bind looks the table up afresh (so a script that replaced `gfx`
// gets the functions in its new table), creates the scoped engine function,
// wraps it through `_pomki_wrap` with the name "table.name", and stores it.
// The first failure of a bind is kept: Scope::call then returns it without
// calling the callback.
#pragma once

#include <lua.hpp>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "script/lua_bind.hpp"

namespace api {

using Types = std::span<const std::string_view>;

// Where a function exists for the script.
enum class Where : std::uint8_t {
  session,          // installed once at start-up, from _init on, for the whole session
  update_and_draw,  // bound afresh into every update scope and every draw scope
  draw,             // bound afresh into every draw scope only
};

// "gfx.rect_fill can only be called from _draw", "sfx.play can only be called
// from _init, _update or _draw": what a scoped function raises outside its
// scope, and a session function before start-up installs it.
// The same text object for the same name and place, for the whole process.
const std::string& outside_text(std::string_view qualified_name, Where where);

// Makes the global table's field a function that raises outside_text at the
// caller's line: what a scoped function is before its first scope.
Status set_outside_placeholder(lua_State* L, const char* table, const char* field, Where where);

namespace detail {

template <class Args>
struct DeclaredTypes;
template <class... A>
struct DeclaredTypes<std::tuple<A...>> {
  static constexpr std::array<std::string_view, sizeof...(A)> value{lua::Convert<A>::lua_type...};
};
template <class... A>
struct DeclaredTypes<std::tuple<lua_State*, A...>> : DeclaredTypes<std::tuple<A...>> {};

// The Lua types the wrapper checks for f's parameters, in order.
template <class F>
constexpr Types declared_types() {
  return DeclaredTypes<typename lua::detail::SignatureOf<F>::Args>::value;
}

inline Types types_of(std::initializer_list<std::string_view> types) { return Types(types.begin(), types.size()); }

}  // namespace detail

// Makes the global tables of one module in a fresh state, with their
// constants (gfx::install_tables, input::install_tables), leaving the stack
// as it found it.
using TableSetup = Status (*)(lua_State* L);

// Creates, in this order: _pomki_wrap (from "=pomki/wrap.lua"), the tables
// of `modules` in their order, empty sfx and music, the engine table pomki
// (IS_DEV = dev) with the placeholder measure_text, and util (from
// "pomki/util.lua"). Returns the first Lua error met. A game's state gets
// every module's tables through game::setup_tables.
Status setup_api(lua_State* L, bool dev, std::span<const TableSetup> modules);

// Sets field `key` of the table on top of the stack to the integer v.
void set_integer_field(lua_State* L, const char* key, lua_Integer v);

// Pops the function on top of the stack and pushes what the global
// `_pomki_wrap` (looked up now) gives for (function, name, types...). While
// that global is still the factory setup_api installed, the same checks are
// made natively instead (lua::push_checked: the same texts, raised at the
// same positions), without calling it. On failure the function is popped and
// nothing is pushed.
Status wrap(lua_State* L, std::string_view name, Types types);

// Stores the value on top of the stack (popped) as field `field` of the
// global table `table`. Fails with a conversion error when the global is
// not a table.
Status store_in_global_table(lua_State* L, const char* table, const char* field);

// Creates f (see lua::push_function), wraps it under "table.field" with the
// declared types and stores it as the global table's field.
template <class F>
Status set_function(lua_State* L, const char* table, const char* field, Types types, F f) {
  std::string name = std::string(table) + "." + field;
  lua::push_function(L, name, std::move(f));
  if (auto s = wrap(L, name, types); !s) return s;
  return store_in_global_table(L, table, field);
}
template <class F>
Status set_function(lua_State* L, const char* table, const char* field,
                    std::initializer_list<std::string_view> types, F f) {
  return set_function(L, table, field, detail::types_of(types), std::move(f));
}
// The same with the types declared by f's parameters, checked and called
// in one step under the built-in factory (see Scope::bind).
template <class F>
Status set_function(lua_State* L, const char* table, const char* field, F f) {
  std::string name = std::string(table) + "." + field;
  lua::push_declared_function(L, name, std::move(f));
  if (auto s = wrap(L, name, detail::declared_types<F>()); !s) return s;
  return store_in_global_table(L, table, field);
}

// One update or draw scope. Functions bound in it are invalid once it ends.
class Scope {
 public:
  explicit Scope(lua_State* L) : inner_(L) {}

  template <class F>
  Status bind(const char* table, const char* field, Types types, F f) {
    if (failure_) return *failure_;
    std::string name = std::string(table) + "." + field;
    inner_.push_function(name, std::move(f));
    return finish_bind(table, field, name, types);
  }
  template <class F>
  Status bind(const char* table, const char* field, std::initializer_list<std::string_view> types, F f) {
    return bind(table, field, detail::types_of(types), std::move(f));
  }
  // The same with the types declared by f's parameters. Under the built-in
  // factory such a function checks and converts its arguments and calls f
  // in one step, with the same texts as the general way.
  template <class F>
  Status bind(const char* table, const char* field, F f) {
    if (failure_) return *failure_;
    std::string name = std::string(table) + "." + field;
    inner_.push_declared(name, std::move(f));
    return finish_bind(table, field, name, detail::declared_types<F>());
  }

  // The same for a function that exists only `where`: once the scope has
  // ended, calling it raises outside_text at the script's line.
  template <class F>
  Status bind(Where where, const char* table, const char* field, Types types, F f) {
    if (failure_) return *failure_;
    std::string name = std::string(table) + "." + field;
    inner_.push_function(name, std::move(f));
    inner_.set_dead_text(&outside_text(name, where));
    return finish_bind(table, field, name, types);
  }
  template <class F>
  Status bind(Where where, const char* table, const char* field, F f) {
    if (failure_) return *failure_;
    std::string name = std::string(table) + "." + field;
    inner_.push_declared(name, std::move(f));
    inner_.set_dead_text(&outside_text(name, where));
    return finish_bind(table, field, name, detail::declared_types<F>());
  }

  // Calls fn (a function reference) with dt. Returns the first failed bind
  // instead, without calling; otherwise the callback's outcome.
  Status call(const lua::Ref& fn, double dt);

  lua_State* state() const { return inner_.state(); }

 private:
  Status finish_bind(const char* table, const char* field, const std::string& name, Types types);
  lua::Scope inner_;
  std::optional<Error> failure_;
};

// The outcome of one callback run: on failure "{label}: {error}" is printed
// through msg::err and stored in last_error, unless last_error already holds
// exactly that text. Success changes nothing.
void record_err(std::string_view label, const Status& outcome, std::optional<std::string>& last_error);

}  // namespace api

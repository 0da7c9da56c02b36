// A Lua table's functions as one list, read like a registration table: each
// entry gives the function's name, its parameters as the guide and the editor
// stub write them, where it exists, and the engine code it calls. A module's
// *_lua.cpp holds the list of the table it fills; installing and binding walk
// it (a scope binds its entries once per scope, as single binds would), and
// the tests walk the same list against the guide and the stub.
//
//   // gfx_lua.cpp
//   constexpr auto GFX = api::table("gfx",
//       api::fn("clear", "color", api::Where::draw,
//               [](const Context& ctx, std::int32_t color) { clear(ctx, color); }),
//       api::fn("pixel", "x, y, color", api::Where::draw,
//               [](api::NoContext, float x, float y, std::int32_t color) { pixel(x, y, color); }),
//       api::fn("shader_set", "name", api::Where::session, {"any"},
//               [](const Shaders& m, std::optional<std::string> name) { ... }), ...);
//
//   Status bind_draw_functions(api::Scope& scope, const Context& ctx) {
//     return api::bind(scope, GFX, ctx, Sprites{ctx, grid}, quads::shapes());  // the draw entries
//   }
//   Status register_session_api(lua_State* L, Shaders manager) {
//     return api::install(L, GFX, manager);                                    // the session entries
//   }
//
// An entry's first parameter is its context: one of the values installing or
// binding hands over, picked by its type and captured by value in the
// function made for the entry (api::NoContext: none). The context types
// thus choose which entries one call walks, and each function keeps only
// the state it uses. The other parameters are the script's arguments,
// declared to the wrapper by their types (see api::set_function) unless the
// entry gives the Lua types by hand.
#pragma once

#include <lua.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/error.hpp"
#include "script/api.hpp"
#include "script/lua_bind.hpp"

namespace api {

// The context of entries that need none.
struct NoContext {};

// An entry as the tests and the guide read it.
struct Declaration {
  std::string_view table;
  std::string_view name;
  std::string_view params;  // "x, y, w, h, color"; empty for none
  Where where;
  Types types;              // declared to the wrapper, one per parameter
};

namespace detail {

template <class Args>
struct DropContext;
template <class C, class... A>
struct DropContext<std::tuple<C, A...>> {
  using Context = C;
  using Rest = std::tuple<A...>;
};

template <class F>
using ContextOf = typename DropContext<typename lua::detail::SignatureOf<F>::Args>::Context;
template <class F>
using ArgsOf = typename DropContext<typename lua::detail::SignatureOf<F>::Args>::Rest;

// The function made for one entry: the context, and the entry's stateless
// callable, called with it first. Its parameters are the entry's own after
// the context, so it is checked, converted and (when the context is plain
// data) called directly exactly as a lambda capturing the context would be.
template <class C, class F, class Args = ArgsOf<F>>
struct WithContext;
template <class C, class F, class... A>
struct WithContext<C, F, std::tuple<A...>> {
  C context;
  [[no_unique_address]] F f;
  std::invoke_result_t<const F&, const C&, A...> operator()(A... a) const { return f(context, std::move(a)...); }
};

// An entry's function over the one of the given contexts that it takes; one
// that takes none keeps none.
template <class F, class... C>
auto with_context(F f, const C&... contexts) {
  using E = ContextOf<F>;
  if constexpr (std::is_same_v<E, NoContext>) return WithContext<NoContext, F>{{}, f};
  else return WithContext<E, F>{std::get<const E&>(std::tie(contexts...)), f};
}

constexpr std::size_t count_params(std::string_view params) {
  if (params.empty()) return 0;
  std::size_t n = 1;
  for (char c : params) n += c == ',' ? 1 : 0;
  return n;
}

}  // namespace detail

// One function of a table: with ByHand, the N Lua types below are declared
// to the wrapper instead of the ones f's parameters declare.
template <class F, bool ByHand, std::size_t N>
struct Fn {
  const char* name;
  std::string_view params;
  Where where;
  F f;
  std::array<std::string_view, N> types;

  using Context = detail::ContextOf<F>;
  static constexpr bool by_hand = ByHand;

  constexpr Types declared() const {
    if constexpr (ByHand) return types;
    else return detail::DeclaredTypes<detail::ArgsOf<F>>::value;
  }
};

// An entry whose Lua types are the ones its parameters declare.
template <class F>
constexpr Fn<F, false, 0> fn(const char* name, std::string_view params, Where where, F f) {
  static_assert(std::is_empty_v<F>, "an entry's callable takes its state as the context, it captures nothing");
  return {name, params, where, f, {}};
}
// An entry declaring its Lua types by hand ({"any"}, {"table"}, {"string", "any"}).
template <class F, std::size_t N>
constexpr Fn<F, true, N> fn(const char* name, std::string_view params, Where where, const std::string_view (&types)[N],
                            F f) {
  static_assert(std::is_empty_v<F>, "an entry's callable takes its state as the context, it captures nothing");
  Fn<F, true, N> out{name, params, where, f, {}};
  for (std::size_t i = 0; i < N; ++i) out.types[i] = types[i];
  return out;
}
// The same declaring no type at all: nothing is checked.
template <class F>
constexpr Fn<F, true, 0> fn_unchecked(const char* name, std::string_view params, Where where, F f) {
  static_assert(std::is_empty_v<F>, "an entry's callable takes its state as the context, it captures nothing");
  return {name, params, where, f, {}};
}

// The functions of the global table `name`, in the order they are installed and bound.
template <class... E>
struct Table {
  const char* name;
  std::tuple<E...> entries;
};

template <class... E>
constexpr Table<E...> table(const char* name, E... entries) {
  return {name, std::tuple<E...>(entries...)};
}

// The list as declarations. Evaluated at compile time, a parameter list that
// does not match the declared types stops the build.
template <class... E>
constexpr std::array<Declaration, sizeof...(E)> declarations(const Table<E...>& t) {
  std::array<Declaration, sizeof...(E)> out{};
  std::size_t i = 0;
  std::apply(
      [&](const auto&... e) {
        ((out[i++] = Declaration{t.name, e.name, e.params, e.where, e.declared()}), ...);
      },
      t.entries);
  for (const Declaration& d : out)
    if (detail::count_params(d.params) != d.types.size()) throw "an entry's parameters differ from its declared types";
  return out;
}

// Whether an entry of context E goes with a call handing the contexts C...:
// one of them is its own, or it takes none (an entry taking api::NoContext
// goes with every call).
template <class E, class... C>
inline constexpr bool takes = std::is_same_v<E, NoContext> || (std::is_same_v<E, C> || ...);

// Installs, for the whole session, the entries of `where == session` whose
// context is one of `contexts` (each of its own type), each over a copy of
// it. Stops at the first failure.
template <class... C, class... E>
Status install(lua_State* L, const Table<E...>& t, const C&... contexts) {
  Status st;
  auto one = [&](const auto& e) {
    using Entry = std::decay_t<decltype(e)>;
    if constexpr (takes<typename Entry::Context, C...>) {
      if (e.where != Where::session) return true;
      auto f = detail::with_context(e.f, contexts...);
      if constexpr (Entry::by_hand) st = set_function(L, t.name, e.name, Types(e.types), f);
      else st = set_function(L, t.name, e.name, f);
      return st.ok();
    } else {
      return true;
    }
  };
  std::apply([&](const auto&... e) { (one(e) && ...); }, t.entries);
  return st;
}

// Binds into the scope the scoped entries (update_and_draw, draw) whose
// context is one of `contexts`, each over a copy of it. Returns the first
// failure (which the scope keeps too).
template <class... C, class... E>
Status bind(Scope& scope, const Table<E...>& t, const C&... contexts) {
  Status st;
  auto one = [&](const auto& e) {
    using Entry = std::decay_t<decltype(e)>;
    if constexpr (takes<typename Entry::Context, C...>) {
      if (e.where == Where::session) return true;
      auto f = detail::with_context(e.f, contexts...);
      if constexpr (Entry::by_hand) st = scope.bind(e.where, t.name, e.name, Types(e.types), f);
      else st = scope.bind(e.where, t.name, e.name, f);
      return st.ok();
    } else {
      return true;
    }
  };
  std::apply([&](const auto&... e) { (one(e) && ...); }, t.entries);
  return st;
}

// Before their first scope, the scoped entries of a list (update_and_draw,
// draw) raise where they can be called (set_outside_placeholder); the
// session entries are left alone. Stops at the first failure.
Status install_outside_placeholders(lua_State* L, std::span<const Declaration> list);

// Until the session installs them, the session entries of a list raise where
// they can be called ("sfx.play can only be called from _init, _update or
// _draw"): what the entry script's top level and _config see of functions
// that need what start-up makes after them. Stops at the first failure.
Status install_startup_placeholders(lua_State* L, std::span<const Declaration> list);

}  // namespace api

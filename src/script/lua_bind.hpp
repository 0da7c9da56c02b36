// Our binding layer over the Lua C API: C++ callables as Lua functions,
// value conversions with the engine's integer rule, scoped functions, and
// the conversion of Lua failures into Error::lua with the texts users see.
//
// Usage: a module's thin *_lua.cpp lists its table's functions
// (script/api_list.hpp); each entry's callable is what push_function turns
// into a Lua function, its parameters converted by lua::check<T>:
//
//   // input/input_lua.cpp: input.pressed(action) declared to the wrapper as
//   // one number; the uint32_t parameter applies the integer rule, so
//   // input.pressed(-1) raises
//   // "bad argument #1 to `input.pressed`: error converting Lua number to u32 (out of range)".
//   api::fn("pressed", "action", api::Where::session,
//           [](const State& s, std::uint32_t a) { return s->pressed(a); }),
//
//   // An engine function that fails raises an error in one of two ways:
//   //   return value.error();          // a Status / Result<T> (gfx.shader_uniform, gfx/gfx_lua.cpp)
//   //   lua::raise(L, fmt::format("pomki.save: write: {}", ...));  // anywhere, never returns
//   //                                  // (pomki.save, project/save_lua.cpp)
//   // Scripts see the cause's text (pcall gives a value whose tostring is it); at the
//   // top level the session gets it followed by the Lua traceback.
//
//   // Several results: return a std::tuple or std::pair (input.mouse, pomki.measure_text).
//   // Nothing: return void or std::nullopt of an optional.  Full control: take
//   // (lua_State*) and return the number of results pushed, reading arguments with
//   // lua::check<T>(L, i, name) (pomki.save and pomki.load).
//
// Lua is built as C++ here: lua_error throws a C++ exception, so destructors
// run when an error leaves a C++ frame. Never catch(...) around Lua calls
// without rethrowing. Exceptions derived from std::exception that leave a
// bound callable become Lua errors carrying their what() text.
#pragma once

#include <lua.hpp>

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace lua {

// ---------------------------------------------------------------------------
// Errors

// The text of an invalidated scoped function's call.
inline constexpr std::string_view kDestructedCallback =
    "a destructed callback or destructed userdata method was called";

// Raises a Lua error raised "inside an engine function": its value is an
// engine-error userdata whose tostring is `cause`; at the top level it
// displays as the cause, a line break and the traceback. Never returns.
[[noreturn]] void raise(lua_State* L, std::string_view cause);

// "error converting Lua {from} to {to}" with an optional " ({detail})".
std::string conversion_text(std::string_view from, std::string_view to, std::string_view detail = {});
// "bad argument #{pos}" + " to `{fname}`" when fname is not empty + ": " + cause.
std::string bad_argument_text(int pos, std::string_view fname, std::string_view cause);

// Compiles source under chunk_name (used as given) and pushes the function.
// Failure pushes nothing and gives "syntax error: ..." or "memory error: ...".
Status load(lua_State* L, std::string_view source, const std::string& chunk_name);

// Calls the function below its nargs arguments with a traceback handler,
// leaving nresults results (LUA_MULTRET allowed). On failure nothing is left
// and the error displays as "runtime error: {msg}\nstack traceback:..." for
// script errors, "memory error: {msg}", or, for errors raised inside engine
// functions, the innermost cause, "\n", the trimmed traceback and "\n".
Status pcall(lua_State* L, int nargs, int nresults);

// Runs body(L) in protected mode, so that errors raised by the C API calls
// in it (metamethods, memory) come back as an Error instead of unwinding
// further. body runs in a frame of its own: the top nargs values (popped)
// are its stack indexes 1..nargs. On success the values body returns (its
// return value counts them) are pushed; on failure nothing is.
Status protect(lua_State* L, int nargs, const std::function<int(lua_State*)>& body);

// The display text of a failed lua_pcall's status and error value (not popped).
std::string error_text(lua_State* L, int status, int idx);

// Called by lua::pcall's message handler where a script error happens, with
// the stack of the failing code still there and the error value at index 1;
// the debugger stops there. One for the process; empty by default.
using ErrorObserver = std::function<void(lua_State* L)>;
void set_error_observer(ErrorObserver observer);

// Called by lua::load after each chunk it compiled, with the new function on
// top of L's stack (it must be left there) and the chunk's name; the debugger
// learns there which lines of a file hold code. One for the process; empty by
// default.
using LoadObserver = std::function<void(lua_State* L, const std::string& chunk_name)>;
void set_load_observer(LoadObserver observer);

// ---------------------------------------------------------------------------
// Conversions Lua -> C++.  lua::get<T>(L, idx) gives the value or the
// conversion error ("error converting Lua string to i32", ...).
//
//   bool                     any value, by truthiness
//   integers (int32_t, ...)  integer rule: integers, integral floats and numeric
//                            strings; fractions truncated toward zero; out of
//                            range "(out of range)"
//   float, double            numbers and numeric strings
//   std::string              strings, and numbers in their Lua string form
//   std::optional<T>         nil or none gives nullopt, otherwise as T
//
// `lua_type` is the Lua type the argument-checking wrapper expects for a
// parameter of that type; optional parameters have none and are declared by hand.

template <class T>
struct Convert;

template <class T>
Result<T> get(lua_State* L, int idx) {
  return Convert<T>::get(L, idx);
}

// For argument idx of the engine function `fname`: the converted value, or
// raises "bad argument #idx to `fname`: {conversion error}".
template <class T>
T check(lua_State* L, int idx, std::string_view fname) {
  // The common values (numbers in range, booleans) take a short way without
  // building a Result; everything else, errors included, the general one.
  if constexpr (requires(T v) { Convert<T>::quick(L, idx, v); }) {
    T v;
    if (Convert<T>::quick(L, idx, v)) return v;
  }
  auto r = get<T>(L, idx);
  if (!r) raise(L, bad_argument_text(idx, fname, r.error().display()));
  return std::move(r).value();
}

Result<long long> to_integer(lua_State* L, int idx, long long lo, long long hi, std::string_view to);
Result<unsigned long long> to_unsigned(lua_State* L, int idx, unsigned long long hi, std::string_view to);
Result<double> to_number(lua_State* L, int idx, std::string_view to);
Result<std::string> to_string(lua_State* L, int idx);

// The quick way of a small integer type: integral values within I's range
// (integers, integral floats, strings of them) in one call; false for
// fractions and everything else, which go the general way.
template <std::integral I>
  requires(sizeof(I) <= 4)
bool quick_integer(lua_State* L, int idx, I& out) {
  int isnum = 0;
  const lua_Integer v = lua_tointegerx(L, idx, &isnum);
  if (!isnum || v < static_cast<lua_Integer>(std::numeric_limits<I>::min()) ||
      v > static_cast<lua_Integer>(std::numeric_limits<I>::max()))
    return false;
  out = static_cast<I>(v);
  return true;
}

template <std::signed_integral I>
struct Convert<I> {
  static constexpr std::string_view name() {
    if constexpr (sizeof(I) == 1) return "i8";
    else if constexpr (sizeof(I) == 2) return "i16";
    else if constexpr (sizeof(I) == 4) return "i32";
    else return "i64";
  }
  static constexpr std::string_view lua_type = "number";
  static Result<I> get(lua_State* L, int idx) {
    auto r = to_integer(L, idx, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), name());
    if (!r) return r.error();
    return static_cast<I>(*r);
  }
  // The value of a number within range, as get gives it; false for anything else.
  static bool quick(lua_State* L, int idx, I& out)
    requires(sizeof(I) <= 4)
  {
    return quick_integer(L, idx, out);
  }
};

template <std::unsigned_integral I>
  requires(!std::same_as<I, bool>)
struct Convert<I> {
  static constexpr std::string_view name() {
    if constexpr (sizeof(I) == 1) return "u8";
    else if constexpr (sizeof(I) == 2) return "u16";
    else if constexpr (sizeof(I) == 4) return "u32";
    else return "u64";
  }
  static constexpr std::string_view lua_type = "number";
  static Result<I> get(lua_State* L, int idx) {
    auto r = to_unsigned(L, idx, std::numeric_limits<I>::max(), name());
    if (!r) return r.error();
    return static_cast<I>(*r);
  }
  static bool quick(lua_State* L, int idx, I& out)
    requires(sizeof(I) <= 4)
  {
    return quick_integer(L, idx, out);
  }
};

template <>
struct Convert<bool> {
  static constexpr std::string_view name() { return "bool"; }
  static constexpr std::string_view lua_type = "boolean";
  static Result<bool> get(lua_State* L, int idx) { return lua_toboolean(L, idx) != 0; }
  static bool quick(lua_State* L, int idx, bool& out) {
    out = lua_toboolean(L, idx) != 0;
    return true;
  }
};

template <>
struct Convert<double> {
  static constexpr std::string_view name() { return "f64"; }
  static constexpr std::string_view lua_type = "number";
  static Result<double> get(lua_State* L, int idx) { return to_number(L, idx, name()); }
  // Numbers and numeric strings, as to_number reads them.
  static bool quick(lua_State* L, int idx, double& out) {
    int isnum = 0;
    out = lua_tonumberx(L, idx, &isnum);
    return isnum != 0;
  }
};

template <>
struct Convert<float> {
  static constexpr std::string_view name() { return "f32"; }
  static constexpr std::string_view lua_type = "number";
  static Result<float> get(lua_State* L, int idx) {
    auto r = to_number(L, idx, name());
    if (!r) return r.error();
    return static_cast<float>(*r);
  }
  static bool quick(lua_State* L, int idx, float& out) {
    int isnum = 0;
    out = static_cast<float>(lua_tonumberx(L, idx, &isnum));
    return isnum != 0;
  }
};

template <>
struct Convert<std::string> {
  static constexpr std::string_view name() { return "string"; }
  static constexpr std::string_view lua_type = "string";
  static Result<std::string> get(lua_State* L, int idx) { return to_string(L, idx); }
};

template <class T>
struct Convert<std::optional<T>> {
  static constexpr std::string_view name() { return Convert<T>::name(); }
  static Result<std::optional<T>> get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::optional<T>{};
    auto r = Convert<T>::get(L, idx);
    if (!r) return r.error();
    return std::optional<T>(std::move(r).value());
  }
};

// ---------------------------------------------------------------------------
// Conversions C++ -> Lua.  Each push leaves exactly one value.

inline void push(lua_State* L, bool v) { lua_pushboolean(L, v); }
inline void push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
inline void push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
inline void push(lua_State* L, const char* v) { lua_pushstring(L, v); }
inline void push(lua_State* L, std::nullopt_t) { lua_pushnil(L); }
template <std::integral I>
  requires(!std::same_as<I, bool>)
void push(lua_State* L, I v) {
  lua_pushinteger(L, static_cast<lua_Integer>(v));
}
template <std::floating_point F>
void push(lua_State* L, F v) {
  lua_pushnumber(L, static_cast<lua_Number>(v));
}
template <class T>
void push(lua_State* L, const std::optional<T>& v) {
  if (v) push(L, *v);
  else lua_pushnil(L);
}

// ---------------------------------------------------------------------------
// Registry references (RAII).

class Ref {
 public:
  Ref() = default;
  // Pops the value on top of the stack and keeps it.
  static Ref pop(lua_State* L);
  Ref(Ref&& o) noexcept : L_(std::exchange(o.L_, nullptr)), ref_(std::exchange(o.ref_, LUA_NOREF)) {}
  Ref& operator=(Ref&& o) noexcept;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { reset(); }

  bool valid() const { return L_ != nullptr && ref_ != LUA_NOREF && ref_ != LUA_REFNIL; }
  void push() const;  // pushes nil when not valid
  void reset();

 private:
  lua_State* L_ = nullptr;
  int ref_ = LUA_NOREF;
};

// A reference to the global function `name`, or an empty one when it is no function.
Ref global_function(lua_State* L, const char* name);

// ---------------------------------------------------------------------------
// Lua functions from C++ callables.

// The raw form every bound callable is turned into: reads its arguments
// from the stack, pushes its results, returns their number.
using RawFunction = std::function<int(lua_State*)>;

// Pushes a Lua function calling fn.
void push_raw_function(lua_State* L, RawFunction fn);

namespace detail {

// The userdata behind every engine function. A callable whose parameters
// declare its Lua types may also keep a plain copy of itself right after it
// (`direct` set): push_checked then makes a function that checks and calls
// that copy without going through `fn`.
struct Callback {
  RawFunction fn;
  bool alive = true;
  lua_CFunction direct = nullptr;
  // Raised at the caller's line once dead, instead of kDestructedCallback
  // (the rule of where the function can be called); owned elsewhere, lives on.
  const std::string* dead_text = nullptr;
};

// What calling a dead callback raises. Never returns.
[[noreturn]] void raise_dead(lua_State* L, const Callback* cb);
inline constexpr std::size_t kDirectOffset = (sizeof(Callback) + alignof(void*) - 1) / alignof(void*) * alignof(void*);

// Pushes the function calling fn, with `extra` bytes after its callback for
// the direct copy; returns where they start.
void* push_callback(lua_State* L, RawFunction fn, lua_CFunction direct, std::size_t extra);

// The general checks of a checked function (upvalue 2), which raise the
// first mismatch; and the function's name for conversion errors.
void check_declared_types(lua_State* L);
std::string_view checked_name(lua_State* L);

}  // namespace detail

// "bad argument #{pos} to '{fname}' ({expected} expected, got {got})": a
// parameter whose Lua type is not the declared one.
std::string type_mismatch_text(int pos, std::string_view fname, std::string_view expected, std::string_view got);

// Pops the function on top of the stack and pushes one that checks the Lua
// types of its first types.size() arguments, then calls it with all of them
// and returns its results. The first argument whose type is not the declared
// one (a missing argument counts as nil; "any" matches everything) raises
// type_mismatch_text at the caller's position, before the function runs. A
// function from push_function or a Scope is checked and called in one step.
// When a declared type is none of Lua's type names nor "any", nothing is
// popped or pushed and false is returned.
bool push_checked(lua_State* L, std::string_view name, std::span<const std::string_view> types);

namespace detail {

template <class T>
struct Signature;
template <class R, class... A>
struct Signature<R(A...)> {
  using Ret = R;
  using Args = std::tuple<std::decay_t<A>...>;
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> : Signature<R(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R(A...)> {};
template <class F>
struct SignatureOf : Signature<decltype(&F::operator())> {};
template <class R, class... A>
struct SignatureOf<R (*)(A...)> : Signature<R(A...)> {};

template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};
template <class A, class B>
struct IsTuple<std::pair<A, B>> : std::true_type {};

template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {
  using Value = T;
};

template <class T>
int push_results(lua_State* L, T&& v) {
  using D = std::decay_t<T>;
  if constexpr (IsResult<D>::value) {
    if (!v.ok()) raise(L, v.error().display());
    if constexpr (std::is_void_v<typename IsResult<D>::Value>) {
      return 0;
    } else {
      return push_results(L, std::move(v).value());
    }
  } else if constexpr (IsTuple<D>::value) {
    return std::apply([L](auto&&... xs) { return (0 + ... + push_results(L, xs)); }, v);
  } else {
    push(L, v);
    return 1;
  }
}

template <class T>
struct TakesState : std::false_type {};
template <class... A>
struct TakesState<std::tuple<lua_State*, A...>> : std::true_type {
  using Rest = std::tuple<A...>;
};

template <class R, class Call>
int call_and_push(lua_State* L, Call&& call) {
  if constexpr (std::is_void_v<R>) {
    call();
    return 0;
  } else {
    return push_results(L, call());
  }
}

template <class F, class Args, std::size_t... I>
int invoke(lua_State* L, const std::string& name, F& f, std::index_sequence<I...>) {
  if constexpr (TakesState<Args>::value) {
    // f(lua_State*, args...): the script's arguments start at position 1.
    using Rest = typename TakesState<Args>::Rest;
    Rest args{check<std::tuple_element_t<I, Rest>>(L, static_cast<int>(I) + 1, name)...};
    using R = decltype(f(L, std::move(std::get<I>(args))...));
    return call_and_push<R>(L, [&] { return f(L, std::move(std::get<I>(args))...); });
  } else {
    // Every argument is converted before the call, left to right.
    Args args{check<std::tuple_element_t<I, Args>>(L, static_cast<int>(I) + 1, name)...};
    using R = decltype(f(std::move(std::get<I>(args))...));
    return call_and_push<R>(L, [&] { return f(std::move(std::get<I>(args))...); });
  }
}

// The declared Lua type code of a parameter type.
template <class T>
constexpr int lua_type_code() {
  if constexpr (Convert<T>::lua_type == "number") return LUA_TNUMBER;
  else if constexpr (Convert<T>::lua_type == "boolean") return LUA_TBOOLEAN;
  else return LUA_TSTRING;
}

// A function that can be called straight from Lua: a plain value whose
// parameters all declare a Lua type (no lua_State*, no optionals).
template <class F, class Args = typename SignatureOf<F>::Args>
constexpr bool direct_callable = false;
template <class F, class... A>
constexpr bool direct_callable<F, std::tuple<A...>> =
    std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F> &&
    alignof(F) <= alignof(void*) &&  // what Lua aligns a userdata to at least
    ((!std::is_same_v<A, lua_State*> && requires { Convert<A>::lua_type; }) && ...);

template <class F, class... A, std::size_t... I>
int call_direct(lua_State* L, Callback* cb, F& f, std::tuple<A...>*, std::index_sequence<I...>) {
  // The declared types first, as checked_trampoline does; a mismatch takes
  // the general check, which raises it.
  if (!((lua_type(L, static_cast<int>(I) + 1) == lua_type_code<A>()) && ...)) check_declared_types(L);
  if (!cb->alive) raise_dead(L, cb);
  std::string failure;
  try {
    // Left to right, each argument as check<T> converts it.
    std::tuple<A...> args{[&]() -> A {
      if constexpr (requires(A v) { Convert<A>::quick(L, 1, v); }) {
        A v;
        if (Convert<A>::quick(L, static_cast<int>(I) + 1, v)) return v;
      }
      return check<A>(L, static_cast<int>(I) + 1, checked_name(L));
    }()...};
    using R = decltype(f(std::move(std::get<I>(args))...));
    return call_and_push<R>(L, [&] { return f(std::move(std::get<I>(args))...); });
  } catch (const std::exception& e) {
    failure = e.what();
  }
  raise(L, failure);
}

// The C function of a direct copy of F (upvalues: the callback, the checks).
template <class F>
int direct_entry(lua_State* L) {
  auto* cb = static_cast<Callback*>(lua_touserdata(L, lua_upvalueindex(1)));
  F& f = *std::launder(reinterpret_cast<F*>(reinterpret_cast<unsigned char*>(cb) + kDirectOffset));
  using Args = typename SignatureOf<F>::Args;
  return call_direct(L, cb, f, static_cast<Args*>(nullptr), std::make_index_sequence<std::tuple_size_v<Args>>{});
}

template <class F>
RawFunction to_raw(std::string name, F f) {
  using Args = typename SignatureOf<F>::Args;
  using Ret = typename SignatureOf<F>::Ret;
  if constexpr (std::is_same_v<Args, std::tuple<lua_State*>> && std::is_same_v<Ret, int>) {
    return RawFunction(std::move(f));
  } else {
    constexpr std::size_t n = std::tuple_size_v<Args> - (TakesState<Args>::value ? 1 : 0);
    return [name = std::move(name), f = std::move(f)](lua_State* L) mutable {
      return invoke<F, Args>(L, name, f, std::make_index_sequence<n>{});
    };
  }
}

}  // namespace detail

// Pushes a Lua function calling f, which is either `int(lua_State*)` (raw)
// or takes convertible parameters (optionally after a leading lua_State*)
// and returns void, a pushable value, a tuple/pair of them, a Status or a
// Result<T>. `name` names the function in
// bad-argument texts ("input.down").
template <class F>
void push_function(lua_State* L, std::string name, F f) {
  push_raw_function(L, detail::to_raw(std::move(name), std::move(f)));
}

// The same for a function whose Lua types are the ones its parameters
// declare: once checked by push_checked, it calls a copy of f directly
// (when f is a plain value; otherwise it is pushed as push_function does).
template <class F>
void push_declared_function(lua_State* L, std::string name, F f) {
  if constexpr (detail::direct_callable<F>) {
    void* copy = detail::push_callback(L, detail::to_raw(std::move(name), f), detail::direct_entry<F>, sizeof(F));
    new (copy) F(f);
  } else {
    push_function(L, std::move(name), std::move(f));
  }
}

// Functions that live until the scope ends. Every function pushed through
// a Scope is invalidated by end() or the destructor: later calls raise
// kDestructedCallback, and what the callable captured is released.
class Scope {
 public:
  explicit Scope(lua_State* L) : L_(L) {}
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope() { end(); }

  lua_State* state() const { return L_; }

  template <class F>
  void push_function(std::string name, F f) {
    push_raw(detail::to_raw(std::move(name), std::move(f)));
  }
  void push_raw(RawFunction fn);
  // The same for a function whose Lua types are the ones its parameters
  // declare: once checked by push_checked, it calls a copy of f directly.
  template <class F>
  void push_declared(std::string name, F f) {
    push_declared_function(L_, std::move(name), std::move(f));
    keep_top();
  }

  // Invalidates every function created in the scope. Idempotent.
  void end();
  // The function on top (pushed by this scope, not yet wrapped) raises `text`
  // at the caller's line once the scope has ended. `text` must outlive it.
  void set_dead_text(const std::string* text);

 private:
  void keep_top();  // records the function on top for end()
  lua_State* L_;
  Ref callbacks_;   // a table of the callback userdata, kept alive until end()
  int count_ = 0;   // how many it holds
};

// ---------------------------------------------------------------------------
// Small helpers.

// Lua's type name of the value at idx ("nil", "number", ...).
inline std::string_view type_of(lua_State* L, int idx) { return lua_typename(L, lua_type(L, idx)); }

// Pushes the global `name` looked up without metamethods (a script's
// strict-mode _G cannot raise here); returns its Lua type.
int raw_get_global(lua_State* L, const char* name);

// Pushes the global `name` (raw lookup) when it is a table; otherwise pushes nothing and
// gives the conversion error "error converting Lua {type} to table".
Status push_global_table(lua_State* L, const char* name);

// Keeps the Lua stack height across a block, whatever the block left on it.
class StackGuard {
 public:
  explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~StackGuard() { lua_settop(L_, top_); }
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;

 private:
  lua_State* L_;
  int top_;
};

}  // namespace lua

/*
 * Carries values, calls and errors between C++ and Lua. A C++ callable is stored in a userdata
 * that is the first upvalue of a C closure; calling the closure runs the callable and turns a
 * std::exception into a Lua error object. Protected calls go the other way: a message handler adds
 * the traceback while the failing stack still exists, and error_text then makes the C++ error
 * string. The two observers are shared by all states in the process. A Scope keeps the callbacks
 * it is given in a registry table, so that end() can disable them even while scripts still hold
 * the functions.
 */
#include "script/lua_bind.hpp"

#include <fmt/format.h>

#include <cstring>
#include <exception>
#include <new>

namespace lua {

namespace {

constexpr const char* kEngineErrorMeta = "pomki.engine_error";
constexpr const char* kCallbackMeta = "pomki.callback";

// The value of an error raised inside an engine function. `traceback` is
// filled in by the traceback handler on its way to the top level.
struct EngineError {
  std::string cause;
  std::optional<std::string> traceback;
};

using detail::Callback;

// Used as __gc: runs the C++ destructor in place and leaves the memory itself to Lua, which owns
// the block.
template <class T>
int destroy(lua_State* L) {
  static_cast<T*>(lua_touserdata(L, 1))->~T();
  return 0;
}

int engine_error_tostring(lua_State* L) {
  auto* e = static_cast<EngineError*>(luaL_checkudata(L, 1, kEngineErrorMeta));
  push(L, e->cause);
  return 1;
}

// The object is constructed before its metatable is attached, so __gc cannot run on raw memory.
// luaL_newmetatable pushes the table whether it is new or not, and the fields are set the first
// time only.
void push_engine_error(lua_State* L, std::string cause, std::optional<std::string> traceback) {
  void* mem = lua_newuserdatauv(L, sizeof(EngineError), 0);
  new (mem) EngineError{std::move(cause), std::move(traceback)};
  if (luaL_newmetatable(L, kEngineErrorMeta)) {
    lua_pushcfunction(L, destroy<EngineError>);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, engine_error_tostring);
    lua_setfield(L, -2, "__tostring");
    lua_pushliteral(L, "engine error");
    lua_setfield(L, -2, "__name");
  }
  lua_setmetatable(L, -2);
}

EngineError* as_engine_error(lua_State* L, int idx) {
  return static_cast<EngineError*>(luaL_testudata(L, idx, kEngineErrorMeta));
}

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

ErrorObserver& error_observer() {
  static ErrorObserver observer;
  return observer;
}

LoadObserver& load_observer() {
  static LoadObserver observer;
  return observer;
}

// Message handler of lua::pcall: adds the traceback to every error.
int traceback_handler(lua_State* L) {
  // The observer runs here because the failing code's stack has not been unwound yet. An error
  // that already has a traceback went through this handler in an inner protected call, so it is
  // not reported twice.
  if (error_observer() && !(as_engine_error(L, 1) && as_engine_error(L, 1)->traceback)) error_observer()(L);
  if (EngineError* e = as_engine_error(L, 1)) {
    if (e->traceback) return 1;  // already carries one (a nested protected call)
    // Level 1 leaves this handler itself out of the traceback.
    luaL_traceback(L, L, nullptr, 1);
    std::string tb = rtrim(lua_tostring(L, -1));
    std::string cause = e->cause;
    // A new error object replaces the old one as the result; the original, which a script may
    // still hold, stays without a traceback.
    push_engine_error(L, std::move(cause), std::move(tb));
    return 1;
  }
  // Each branch leaves the text that msg points to on the stack, which keeps it alive until
  // luaL_traceback has copied it.
  const char* msg = nullptr;
  if (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER) {
    msg = lua_tostring(L, 1);
  } else if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
    msg = lua_tostring(L, -1);
  } else {
    msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  luaL_traceback(L, L, msg, 1);
  return 1;
}

// Upvalue 1 is the Callback userdata. The alive test must come before the call, since Scope::end()
// empties fn.
int trampoline(lua_State* L) {
  auto* cb = static_cast<Callback*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (!cb->alive) detail::raise_dead(L, cb);
  std::string failure;
  try {
    return cb->fn(L);
  } catch (const std::exception& e) {
    // Lua's own errors are not std::exception and pass through untouched.
    failure = e.what();
  }
  // Raised after the catch block has ended, so that the C++ exception is finished with before the
  // Lua error leaves this function.
  raise(L, failure);
}

// What a checked function declares: one Lua type code per parameter, then
// its name for messages, in one block after this header.
struct Checks {
  int count;
  int name_len;
  // The codes start right after the header and the name right after them, without a closing zero.
  // For two parameters and the name "add" that is 2 code bytes, then 3 characters.
  signed char* codes() { return reinterpret_cast<signed char*>(this + 1); }
  std::string_view name() { return {reinterpret_cast<const char*>(this + 1) + count, static_cast<std::size_t>(name_len)}; }
};

// Must differ from every Lua type code and from LUA_TNONE (-1), which declared_code returns for an
// unknown name.
constexpr signed char kAnyType = -2;

// The code of a declared type name: one of `type`'s names, "any", or LUA_TNONE for anything else.
int declared_code(std::string_view name) {
  using namespace std::string_view_literals;
  static constexpr std::pair<std::string_view, int> kNames[] = {
      {"number"sv, LUA_TNUMBER},     {"boolean"sv, LUA_TBOOLEAN},  {"string"sv, LUA_TSTRING},
      {"table"sv, LUA_TTABLE},       {"function"sv, LUA_TFUNCTION}, {"any"sv, kAnyType},
      {"nil"sv, LUA_TNIL},           {"userdata"sv, LUA_TUSERDATA}, {"thread"sv, LUA_TTHREAD},
  };
  for (const auto& [n, code] : kNames)
    if (n == name) return code;
  return LUA_TNONE;
}

// The type code `type` gives its name for: both kinds of userdata are "userdata", a missing value nil.
int type_code(lua_State* L, int idx) {
  const int t = lua_type(L, idx);
  // A missing argument thus satisfies a parameter declared "nil", and fails any other declared
  // type except "any" with "got nil".
  if (t == LUA_TNONE) return LUA_TNIL;
  if (t == LUA_TLIGHTUSERDATA) return LUA_TUSERDATA;
  return t;
}

[[noreturn]] void raise_mismatch(lua_State* L, Checks* c, int pos, int got) {
  luaL_where(L, 1);  // the caller's position, as error(msg, 2) gives it from a Lua wrapper
  push(L, type_mismatch_text(pos, c->name(), lua_typename(L, c->codes()[pos - 1]), lua_typename(L, got)));
  lua_concat(L, 2);
  lua_error(L);
  std::terminate();  // lua_error never returns
}

}  // namespace

// Works only inside a closure whose upvalue 2 is a Checks block, as push_checked builds them.
// Arguments beyond the declared count are not looked at.
void detail::check_declared_types(lua_State* L) {
  auto* c = static_cast<Checks*>(lua_touserdata(L, lua_upvalueindex(2)));
  const signed char* codes = c->codes();
  for (int i = 0; i < c->count; ++i) {
    if (codes[i] == kAnyType) continue;
    const int got = type_code(L, i + 1);
    if (got != codes[i]) raise_mismatch(L, c, i + 1, got);
  }
}

// The view points into the Checks userdata, so it is good only while the closure holding that
// block is alive.
std::string_view detail::checked_name(lua_State* L) {
  return static_cast<Checks*>(lua_touserdata(L, lua_upvalueindex(2)))->name();
}

namespace {

void check_types(lua_State* L) { detail::check_declared_types(L); }

// Upvalues: the callback of a trampoline, the checks.
int checked_trampoline(lua_State* L) {
  check_types(L);
  return trampoline(L);
}

// Upvalues: any function, the checks.
int checked_call(lua_State* L) {
  check_types(L);
  // The function goes below its arguments, as lua_call expects: 3 arguments make a stack of 4, so
  // gettop - 1 is 3. The call consumes all of them, and what is left on the stack is exactly the
  // results.
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

}  // namespace

// Pushes the closure and returns the address of the `extra` bytes behind the Callback, for the
// caller to fill. With extra 0 no such bytes are reserved and the address must not be used. The
// __gc set here destroys the Callback and nothing placed in the extra bytes.
void* detail::push_callback(lua_State* L, RawFunction fn, lua_CFunction direct, std::size_t extra) {
  auto* mem = static_cast<unsigned char*>(lua_newuserdatauv(L, extra ? kDirectOffset + extra : sizeof(Callback), 0));
  new (mem) Callback{std::move(fn), true, direct};
  // Found by address rather than by name: thousands are made per second.
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kCallbackMeta) != LUA_TTABLE) {
    lua_pop(L, 1);
    luaL_newmetatable(L, kCallbackMeta);
    lua_pushcfunction(L, destroy<Callback>);
    lua_setfield(L, -2, "__gc");
    lua_pushliteral(L, "engine function");
    lua_setfield(L, -2, "__name");
    // getmetatable in a script gives false instead of this table, so __gc cannot be reached that
    // way.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    // lua_rawsetp pops its value; the copy leaves one metatable on the stack for lua_setmetatable.
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kCallbackMeta);
  }
  lua_setmetatable(L, -2);
  lua_pushcclosure(L, trampoline, 1);
  return mem + kDirectOffset;
}

namespace {

void push_callback(lua_State* L, RawFunction fn) { detail::push_callback(L, std::move(fn), nullptr, 0); }

// The number at idx (a number or a numeric string), integer or float.
struct Numeric {
  bool is_int = false;
  lua_Integer i = 0;
  double d = 0;
};

std::optional<Numeric> numeric(lua_State* L, int idx) {
  int t = lua_type(L, idx);
  if (t == LUA_TNUMBER) {
    // Integers are kept apart from floats because a double cannot hold every integer above 2^53
    // exactly.
    if (lua_isinteger(L, idx)) return Numeric{true, lua_tointeger(L, idx), 0};
    return Numeric{false, 0, lua_tonumber(L, idx)};
  }
  if (t != LUA_TSTRING) return std::nullopt;
  size_t len = 0;
  const char* s = lua_tolstring(L, idx, &len);
  // Pushes the number and returns the text's length plus one, or returns 0 and pushes nothing,
  // hence no pop in that case. "12" gives 3, equal to len + 1; "12\0x" also gives 3, but its len +
  // 1 is 5, so it is refused.
  size_t used = lua_stringtonumber(L, s);
  if (used == 0) return std::nullopt;
  if (used != len + 1) {  // a zero byte ends the text early: not a number
    lua_pop(L, 1);
    return std::nullopt;
  }
  Numeric n;
  if (lua_isinteger(L, -1)) {
    n.is_int = true;
    n.i = lua_tointeger(L, -1);
  } else {
    n.d = lua_tonumber(L, -1);
  }
  lua_pop(L, 1);
  return n;
}

Error conversion_error(lua_State* L, int idx, std::string_view to, std::string_view detail = {}) {
  return Error::lua(conversion_text(type_of(L, idx), to, detail));
}

}  // namespace

// Does not return. The cause is copied into the error object, so the caller's text need not
// outlive the call.
void raise(lua_State* L, std::string_view cause) {
  // A cause that already carries a traceback comes from a nested protected
  // call: keep its innermost cause only, the new traceback replaces it.
  if (auto tb = cause.find("\nstack traceback:\n"); tb != std::string_view::npos) cause = cause.substr(0, tb);
  push_engine_error(L, std::string(cause), std::nullopt);
  lua_error(L);
  std::terminate();  // lua_error never returns
}

std::string conversion_text(std::string_view from, std::string_view to, std::string_view detail) {
  if (detail.empty()) return fmt::format("error converting Lua {} to {}", from, to);
  return fmt::format("error converting Lua {} to {} ({})", from, to, detail);
}

std::string bad_argument_text(int pos, std::string_view fname, std::string_view cause) {
  if (fname.empty()) return fmt::format("bad argument #{}: {}", pos, cause);
  return fmt::format("bad argument #{} to `{}`: {}", pos, fname, cause);
}

void set_error_observer(ErrorObserver observer) { error_observer() = std::move(observer); }

void set_load_observer(LoadObserver observer) { load_observer() = std::move(observer); }

std::string error_text(lua_State* L, int status, int idx) {
  // The index is made absolute because the push below would make -1 name the copy instead of the
  // error.
  idx = lua_absindex(L, idx);
  if (EngineError* e = as_engine_error(L, idx)) {
    // The line break before the traceback matters: raise() searches for it together with the
    // "stack traceback:" line when this text becomes the cause of an outer error.
    if (e->traceback) return fmt::format("{}\n{}\n", e->cause, *e->traceback);
    return e->cause;
  }
  std::string msg;
  if (lua_type(L, idx) == LUA_TSTRING || lua_type(L, idx) == LUA_TNUMBER) {
    size_t len = 0;
    // lua_tolstring changes a number into a string in place, so it works on a copy and the
    // caller's value keeps its type.
    lua_pushvalue(L, idx);
    const char* s = lua_tolstring(L, -1, &len);
    msg.assign(s, len);
    lua_pop(L, 1);
  } else {
    msg = fmt::format("(error object is a {} value)", type_of(L, idx));
  }
  switch (status) {
    case LUA_ERRSYNTAX: return "syntax error: " + msg;
    case LUA_ERRMEM: return "memory error: " + msg;
    case LUA_ERRERR: return "error in error handling: " + msg;
    default: return "runtime error: " + msg;
  }
}

Status load(lua_State* L, std::string_view source, const std::string& chunk_name) {
  // Text only: precompiled chunks can crash the interpreter.
  int status = luaL_loadbufferx(L, source.data(), source.size(), chunk_name.c_str(), "t");
  if (status == LUA_OK) {
    // The compiled chunk is on top of the stack when the observer runs, and must still be there
    // afterwards: on success it is what the caller receives.
    if (load_observer()) load_observer()(L, chunk_name);
    return {};
  }
  std::string text = error_text(L, status, -1);
  lua_pop(L, 1);
  return Error::lua(std::move(text));
}

Status pcall(lua_State* L, int nargs, int nresults) {
  // With the function at 5 and two arguments at 6 and 7, base is 7 - 2 = 5. The handler is
  // inserted at 5 and moves the function to 6, so base then names the handler.
  int base = lua_gettop(L) - nargs;  // index of the function
  lua_pushcfunction(L, traceback_handler);
  lua_insert(L, base);
  int status = lua_pcall(L, nargs, nresults, base);
  if (status == LUA_OK) {
    lua_remove(L, base);
    return {};
  }
  std::string text = error_text(L, status, -1);
  // Drops the handler and the error value together, after the text was taken from it. On failure
  // the function and arguments are gone and nothing is left in their place.
  lua_settop(L, base - 1);
  return Error::lua(std::move(text));
}

namespace {
int protected_body(lua_State* L) {
  auto* body = static_cast<const std::function<int(lua_State*)>*>(lua_touserdata(L, 1));
  // With the pointer removed, the body finds its own arguments from index 1.
  lua_remove(L, 1);
  return (*body)(L);
}
}  // namespace

Status protect(lua_State* L, int nargs, const std::function<int(lua_State*)>& body) {
  lua_pushcfunction(L, protected_body);
  // A bare pointer to the caller's body is enough, because pcall has finished with it before this
  // function returns.
  lua_pushlightuserdata(L, const_cast<std::function<int(lua_State*)>*>(&body));
  // With two arguments the stack a, b, function, body becomes function, body, a, b.
  lua_rotate(L, -(nargs + 2), 2);  // function, body, args...
  return pcall(L, nargs + 1, LUA_MULTRET);
}

Result<long long> to_integer(lua_State* L, int idx, long long lo, long long hi, std::string_view to) {
  auto n = numeric(L, idx);
  if (!n) return conversion_error(L, idx, to);
  long long v = 0;
  if (n->is_int) {
    v = n->i;
  } else {
    // Fractions are cut toward zero: 3.9 becomes 3 and -3.9 becomes -3. The range test has to come
    // before the cast, as casting a double that does not fit is undefined behaviour.
    double d = std::trunc(n->d);
    // 2^63 is exact as a double; NaN fails both comparisons.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return conversion_error(L, idx, to, "out of range");
    v = static_cast<long long>(d);
  }
  if (v < lo || v > hi) return conversion_error(L, idx, to, "out of range");
  return v;
}

Result<unsigned long long> to_unsigned(lua_State* L, int idx, unsigned long long hi, std::string_view to) {
  auto n = numeric(L, idx);
  if (!n) return conversion_error(L, idx, to);
  unsigned long long v = 0;
  if (n->is_int) {
    if (n->i < 0) return conversion_error(L, idx, to, "out of range");
    v = static_cast<unsigned long long>(n->i);
  } else {
    double d = std::trunc(n->d);
    // The upper bound is 2^64, exact as a double. The test sees the truncated value, so -0.5
    // passes as 0 while -1.0 is refused.
    if (!(d >= 0.0 && d < 18446744073709551616.0)) return conversion_error(L, idx, to, "out of range");
    v = static_cast<unsigned long long>(d);
  }
  if (v > hi) return conversion_error(L, idx, to, "out of range");
  return v;
}

Result<double> to_number(lua_State* L, int idx, std::string_view to) {
  auto n = numeric(L, idx);
  if (!n) return conversion_error(L, idx, to);
  return n->is_int ? static_cast<double>(n->i) : n->d;
}

Result<std::string> to_string(lua_State* L, int idx) {
  int t = lua_type(L, idx);
  if (t != LUA_TSTRING && t != LUA_TNUMBER) return conversion_error(L, idx, "string");
  // Convert a copy: lua_tolstring turns a number into a string in place.
  lua_pushvalue(L, idx);
  size_t len = 0;
  const char* s = lua_tolstring(L, -1, &len);
  std::string out(s, len);
  lua_pop(L, 1);
  return out;
}

Ref Ref::pop(lua_State* L) {
  Ref r;
  r.L_ = L;
  // luaL_ref pops the value and keeps it in the registry until reset() frees the slot.
  r.ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
  return r;
}

Ref& Ref::operator=(Ref&& o) noexcept {
  if (this != &o) {
    reset();
    // The source is left empty, so its own reset() cannot free the slot that now belongs to this
    // Ref.
    L_ = std::exchange(o.L_, nullptr);
    ref_ = std::exchange(o.ref_, LUA_NOREF);
  }
  return *this;
}

void Ref::push() const {
  if (valid()) lua_rawgeti(L_, LUA_REGISTRYINDEX, ref_);
  else lua_pushnil(L_);
}

Ref global_function(lua_State* L, const char* name) {
  if (raw_get_global(L, name) == LUA_TFUNCTION) return Ref::pop(L);
  lua_pop(L, 1);
  return {};
}

void Ref::reset() {
  if (L_ && ref_ != LUA_NOREF && ref_ != LUA_REFNIL) luaL_unref(L_, LUA_REGISTRYINDEX, ref_);
  L_ = nullptr;
  ref_ = LUA_NOREF;
}

void push_raw_function(lua_State* L, RawFunction fn) { push_callback(L, std::move(fn)); }

std::string type_mismatch_text(int pos, std::string_view fname, std::string_view expected, std::string_view got) {
  return fmt::format("bad argument #{} to '{}' ({} expected, got {})", pos, fname, expected, got);
}

// Replaces the function on top of the stack with a checking one. If a type name is unknown it
// returns false and leaves the original function there.
bool push_checked(lua_State* L, std::string_view name, std::span<const std::string_view> types) {
  const int fn = lua_gettop(L);
  auto* c = static_cast<Checks*>(lua_newuserdatauv(L, sizeof(Checks) + types.size() + name.size(), 0));
  c->count = static_cast<int>(types.size());
  c->name_len = static_cast<int>(name.size());
  for (std::size_t i = 0; i < types.size(); ++i) {
    const int code = declared_code(types[i]);
    if (code == LUA_TNONE) {
      lua_pop(L, 1);
      return false;
    }
    c->codes()[i] = static_cast<signed char>(code);
  }
  if (!name.empty()) std::memcpy(c->codes() + types.size(), name.data(), name.size());
  // One of our own closures is not called through a second one: its callback is taken out and
  // paired with the checks. The lua_insert calls put upvalue 1 below the checks, the order both
  // checked functions rely on.
  if (lua_tocfunction(L, fn) == trampoline) {
    lua_getupvalue(L, fn, 1);  // the callback: a Scope's end() reaches the checked function too
    lua_insert(L, -2);
    const lua_CFunction direct = static_cast<Callback*>(lua_touserdata(L, -2))->direct;
    lua_pushcclosure(L, direct ? direct : checked_trampoline, 2);
  } else {
    lua_pushvalue(L, fn);
    lua_insert(L, -2);
    lua_pushcclosure(L, checked_call, 2);
  }
  lua_remove(L, fn);
  return true;
}

void Scope::push_raw(RawFunction fn) {
  push_callback(L_, std::move(fn));
  keep_top();
}

// Expects a closure on top whose upvalue 1 is its Callback, and leaves it there. The table refers
// to the userdata, so end() can still write to it after the script has dropped the function.
void Scope::keep_top() {
  if (!callbacks_.valid()) {
    lua_createtable(L_, 16, 0);
    callbacks_ = Ref::pop(L_);
  }
  callbacks_.push();
  lua_getupvalue(L_, -2, 1);
  lua_rawseti(L_, -2, ++count_);
  lua_pop(L_, 1);
}

// Without a dead text the error is an engine error; with one it is a plain string that starts with
// the script's position.
void detail::raise_dead(lua_State* L, const Callback* cb) {
  if (!cb->dead_text) raise(L, kDestructedCallback);
  luaL_where(L, 1);  // the script's line that called it
  push(L, *cb->dead_text);
  lua_concat(L, 2);
  lua_error(L);
  std::terminate();  // lua_error never returns
}

// Stores the pointer, not a copy, so the string must outlive every call to the function. The type
// and size tests keep it from writing into an upvalue that cannot be a Callback.
void Scope::set_dead_text(const std::string* text) {
  if (lua_getupvalue(L_, -1, 1) == nullptr) return;
  if (lua_type(L_, -1) == LUA_TUSERDATA && lua_rawlen(L_, -1) >= sizeof(detail::Callback))
    static_cast<detail::Callback*>(lua_touserdata(L_, -1))->dead_text = text;
  lua_pop(L_, 1);
}

void Scope::end() {
  if (!callbacks_.valid()) return;
  callbacks_.push();
  for (int i = 1; i <= count_; ++i) {
    lua_rawgeti(L_, -1, i);
    if (auto* cb = static_cast<Callback*>(lua_touserdata(L_, -1))) {
      // The userdata outlives the scope for as long as a script holds the function; this flag
      // makes later calls end in raise_dead instead of running an empty fn.
      cb->alive = false;
      cb->fn = nullptr;  // releases what the callable borrowed from the scope
    }
    lua_pop(L_, 1);
  }
  lua_pop(L_, 1);
  // With the table released and the count at 0, a second end() does nothing, and a later
  // keep_top() starts a new table.
  callbacks_.reset();
  count_ = 0;
}

// Reads the globals table without metamethods, so an __index set on it is not run. Pushes exactly
// one value, nil when the name is not set.
int raw_get_global(lua_State* L, const char* name) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_pushstring(L, name);
  int t = lua_rawget(L, -2);
  lua_remove(L, -2);
  return t;
}

Status push_global_table(lua_State* L, const char* name) {
  if (raw_get_global(L, name) == LUA_TTABLE) return {};
  // The error names the type of the value found, so it is built before that value is popped. On
  // failure nothing stays on the stack.
  Error e = conversion_error(L, -1, "table");
  lua_pop(L, 1);
  return e;
}

}  // namespace lua

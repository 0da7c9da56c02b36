// The one Lua hook, shared. Lua keeps a single hook per thread; the engine's
// own hooks (a frame profiler, a debugger) and the script's debug.sethook all
// go through this multiplexer instead, so none switches another off.
//
// Registering an engine hook (any code holding the state):
//
//   hooks::Id id = hooks::add(L, {LUA_MASKCALL | LUA_MASKRET, 0, [&prof](lua_State* T, lua_Debug* ar) {
//     lua_getinfo(T, "nS", ar);              // ar->event says which event it is
//     prof.enter_or_leave(ar->event, ar->source, ar->name);
//   }});
//   ...                                      // hooks of every kind may be live at once
//   hooks::remove(L, id);                    // before what the callback captured goes away
//
// A count hook (LUA_MASKCOUNT) fires every `count` VM instructions of the
// thread running, whatever counts the other hooks ask for. Callbacks run with
// hooks off (Lua suppresses events inside a hook, the script's hook function
// included), on the thread where the event happened. A callback must not
// throw C++ exceptions; it may raise a Lua error (lua::raise, lua_error),
// which then unwinds from the hooked code. It may add or remove hooks,
// itself included.
//
// Threads: engine hooks apply at once to the main thread, to the thread that
// registers them and to every thread that carries a script hook; coroutines
// created later inherit them from their creator, and a thread that already
// has the shared hook picks up changes at its next event. A coroutine created
// while no hook was set at all learns of later ones only through
// hooks::sync(thread), for code that can name it.
//
// A sampling profiler needs no hook slowing every instruction: an async hook
// (add_async) stays off until arm() is called, from any thread (a timer),
// and then runs once, at the next VM instruction of the state's main thread,
// like a count hook. Arming sets a count hook of 1 over whatever that thread
// has (lua_sethook is made to be called from outside, as a signal handler
// does); the first event puts the usual hook back. A thread's count hook
// meanwhile restarts its count, so the script's count hooks fire a little
// later while a sampler runs.
//
// The script side (debug_lua.cpp): debug.sethook and debug.gethook store and
// read the script's hook per thread through set_script_hook and
// push_script_hook; gethook gives back only what the script set.
//
// The multiplexer belongs to the state: install() attaches it (new_state does)
// and close_state() closes the state, then frees it.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <functional>

namespace hooks {

using Callback = std::function<void(lua_State* thread, lua_Debug* ar)>;

struct EngineHook {
  int mask = 0;   // LUA_MASKCALL, LUA_MASKRET, LUA_MASKLINE, LUA_MASKCOUNT, or'ed
  int count = 0;  // instructions between count events; LUA_MASKCOUNT is ignored unless > 0
  Callback fn;
};

using Id = std::uint32_t;  // 0 is never a hook's

// Attaches a multiplexer to a state that has none (a second call does nothing).
void install(lua_State* L);
// Closes L (any state, with a multiplexer or not), then frees its multiplexer.
void close_state(lua_State* L);
// Bytes L's state has freed since the multiplexer was attached (0 without one).
std::uint64_t freed_bytes(lua_State* L);

// Registers an engine hook on L's state; 0 when the state has no multiplexer.
Id add(lua_State* L, EngineHook hook);
// Unregisters it; false when no such hook is live. Safe inside a callback:
// the callback is not called again, and is destroyed once no event runs it.
bool remove(lua_State* L, Id id);
// Registers a hook that runs once each time arm() is called; 0 when the state
// has no multiplexer. Unregistered with remove().
Id add_async(lua_State* L, Callback fn);
// What arm() needs, taken on the thread that owns the state.
struct Armer {
  lua_State* main = nullptr;  // the state's main thread
  void* hub = nullptr;
};
Armer armer(lua_State* L);
// Any thread: the async hooks run at the main thread's next instruction.
// The state must outlive the call.
void arm(const Armer& a);

// Gives `thread` the hook its state's engine hooks and its script hook ask for.
void sync(lua_State* thread);

// What the script set on a thread; mask 0 when nothing.
struct ScriptHook {
  int mask = 0;   // the LUA_MASK* bits of debug.sethook's mask string and count
  int count = 0;
};
// Sets the script's hook of the thread at thread_idx on L's stack (0: L
// itself) to the function at fn_idx, or, when that is no function or the mask
// is empty, to none. False when L has no multiplexer or there is no thread.
bool set_script_hook(lua_State* L, int thread_idx, int fn_idx, ScriptHook hook);
// Pushes the script's hook function of that thread and returns its mask and
// count; pushes nothing and returns mask 0 when the script set none.
ScriptHook push_script_hook(lua_State* L, int thread_idx);

}  // namespace hooks

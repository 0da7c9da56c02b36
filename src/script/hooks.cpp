#include "script/hooks.hpp"

#include <atomic>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace hooks {

namespace {

constexpr int kAllEvents = LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE | LUA_MASKCOUNT;

struct Entry {
  Id id = 0;
  int mask = 0;
  int count = 0;
  long long pending = 0;  // instructions run since a count hook last fired
  Callback fn;
  bool live = true;
  bool async = false;  // runs when armed, not on its mask's events
};

// One per state. Entries are held by pointer so that a callback adding a
// hook never moves the one running.
struct Hub {
  lua_Alloc inner = nullptr;  // the state's own allocator, which ours forwards to
  void* inner_ud = nullptr;
  std::vector<std::unique_ptr<Entry>> engine;
  Id next_id = 1;
  int engine_mask = 0;
  int engine_count = 0;       // the greatest common divisor of the live count hooks' counts
  int running = 0;            // events being dispatched; removed entries wait until none is
  bool removed = false;       // whether removed entries wait
  bool script_hooks = false;  // whether the script ever set a hook, on any thread
  std::uint64_t freed = 0;    // bytes the state has given back, for the frame profiler
  std::atomic<bool> armed{false};  // set by arm(), from any thread
};

// The multiplexer rides on the allocator's user data: Lua keeps it for the
// whole life of the state, every thread reaches it, scripts cannot.
void* forwarding_alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* hub = static_cast<Hub*>(ud);
  // For a new block osize is the object's type, not a size.
  if (ptr != nullptr && nsize < osize) hub->freed += osize - nsize;
  return hub->inner(hub->inner_ud, ptr, osize, nsize);
}

Hub* hub_of(lua_State* L) {
  void* ud = nullptr;
  return lua_getallocf(L, &ud) == forwarding_alloc ? static_cast<Hub*>(ud) : nullptr;
}

// Registry key (by address) of the script's hooks: a table with weak keys,
// thread -> {function, mask, count, instructions left before the next count event}.
const char kScriptHooksKey = 0;

bool push_script_table(lua_State* L, bool create) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kScriptHooksKey) == LUA_TTABLE) return true;
  lua_pop(L, 1);
  if (!create) return false;
  lua_createtable(L, 0, 1);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kScriptHooksKey);
  return true;
}

int int_field(lua_State* L, int entry, int i) {
  lua_rawgeti(L, entry, i);
  const auto v = static_cast<int>(lua_tointeger(L, -1));
  lua_pop(L, 1);
  return v;
}

// The hook an entry table describes (the registry is within a script's
// reach, so anything else there counts as no hook).
ScriptHook read_entry(lua_State* L, int entry) {
  if (lua_type(L, entry) != LUA_TTABLE) return {};
  lua_rawgeti(L, entry, 1);
  const bool callable = lua_type(L, -1) == LUA_TFUNCTION;
  lua_pop(L, 1);
  if (!callable) return {};
  return {int_field(L, entry, 2) & kAllEvents, int_field(L, entry, 3)};
}

// Pushes the script's entry for the thread on top of L's stack (popped).
void push_entry_of_top(lua_State* L) {
  if (!push_script_table(L, false)) {
    lua_pop(L, 1);
    lua_pushnil(L);
    return;
  }
  lua_insert(L, -2);
  lua_rawget(L, -2);
  lua_remove(L, -2);
}

void dispatch(lua_State* T, lua_Debug* ar);

// Gives the thread the one hook that serves everybody's events, or none.
void apply(lua_State* thread, const Hub& hub, ScriptHook script) {
  const int count = std::gcd(hub.engine_count, (script.mask & LUA_MASKCOUNT) ? script.count : 0);
  int mask = hub.engine_mask | script.mask;
  if (count <= 0) mask &= ~LUA_MASKCOUNT;
  if (mask == 0) {
    if (lua_gethook(thread) != nullptr) lua_sethook(thread, nullptr, 0, 0);
    return;
  }
  // Setting it again would restart the thread's instruction count.
  if (lua_gethook(thread) == dispatch && lua_gethookmask(thread) == mask && lua_gethookcount(thread) == count) return;
  lua_sethook(thread, dispatch, mask, count);
}

void recompute(Hub& hub) {
  hub.engine_mask = 0;
  hub.engine_count = 0;
  for (const auto& e : hub.engine) {
    if (!e->live) continue;
    hub.engine_mask |= e->mask;
    if (e->mask & LUA_MASKCOUNT) hub.engine_count = std::gcd(hub.engine_count, e->count);
  }
}

// After the engine hooks changed: every thread that can be named gets the
// new hook, the others pick it up at their next event.
void spread(lua_State* L, Hub& hub) {
  const int top = lua_gettop(L);
  lua_checkstack(L, 8);
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
  lua_State* main = lua_tothread(L, -1);
  push_entry_of_top(L);
  apply(main, hub, read_entry(L, -1));
  if (L != main) {
    lua_pushthread(L);
    push_entry_of_top(L);
    apply(L, hub, read_entry(L, -1));
  }
  if (push_script_table(L, false)) {
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      if (lua_State* t = lua_tothread(L, -2)) apply(t, hub, read_entry(L, lua_gettop(L)));
      lua_pop(L, 1);
    }
  }
  lua_settop(L, top);
}

// Erases removed entries once no event is being dispatched.
struct Running {
  Hub& hub;
  explicit Running(Hub& h) : hub(h) { ++hub.running; }
  ~Running() {
    if (--hub.running > 0 || !hub.removed) return;
    std::erase_if(hub.engine, [](const std::unique_ptr<Entry>& e) { return !e->live; });
    hub.removed = false;
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
};

constexpr const char* kEventNames[] = {"call", "return", "line", "count", "tail call"};

void dispatch(lua_State* T, lua_Debug* ar) {
  Hub* hub = hub_of(T);
  if (hub == nullptr) return;
  const int ran = lua_gethookcount(T);  // instructions since the last count event, when this is one
  const int bit = ar->event == LUA_HOOKTAILCALL ? LUA_MASKCALL : (1 << ar->event);
  const int top = lua_gettop(T);
  int entry = 0;
  ScriptHook script;
  if (hub->script_hooks) {
    lua_pushthread(T);
    push_entry_of_top(T);
    entry = lua_gettop(T);
    script = read_entry(T, entry);
  }
  // A thread whose hook predates the last change of the engine's hooks.
  apply(T, *hub, script);
  // arm()'s count hook of one instruction ends here: apply() above put the
  // usual hook back.
  const bool armed = bit == LUA_MASKCOUNT && hub->armed.exchange(false, std::memory_order_acquire);
  if (!hub->engine.empty()) {
    Running running(*hub);
    for (std::size_t i = 0; i < hub->engine.size(); ++i) {
      Entry& e = *hub->engine[i];
      if (!e.live) continue;
      if (e.async) {
        if (armed) e.fn(T, ar);
        continue;
      }
      if (!(e.mask & bit)) continue;
      if (bit == LUA_MASKCOUNT) {
        e.pending += ran;
        if (e.pending < e.count) continue;
        e.pending -= e.count;
      }
      e.fn(T, ar);
    }
  }
  if (script.mask & bit) {
    if (bit == LUA_MASKCOUNT) {
      long long left = int_field(T, entry, 4) - static_cast<long long>(ran);
      const bool due = left <= 0;
      if (due) left += script.count;
      lua_pushinteger(T, left);
      lua_rawseti(T, entry, 4);
      if (!due) {
        lua_settop(T, top);
        return;
      }
    }
    lua_rawgeti(T, entry, 1);
    lua_pushstring(T, kEventNames[ar->event]);
    if (ar->currentline >= 0) lua_pushinteger(T, ar->currentline);
    else lua_pushnil(T);
    lua_call(T, 2, 0);
  }
  lua_settop(T, top);
}

// Pushes the thread at thread_idx (0: L itself).
void push_thread(lua_State* L, int thread_idx) {
  if (thread_idx == 0) lua_pushthread(L);
  else lua_pushvalue(L, thread_idx);
}

}  // namespace

void install(lua_State* L) {
  if (hub_of(L) != nullptr) return;
  auto* hub = new Hub;
  hub->inner = lua_getallocf(L, &hub->inner_ud);
  lua_setallocf(L, forwarding_alloc, hub);
}

std::uint64_t freed_bytes(lua_State* L) {
  const Hub* hub = hub_of(L);
  return hub ? hub->freed : 0;
}

void close_state(lua_State* L) {
  Hub* hub = hub_of(L);
  lua_close(L);  // frees its last block through the hub's allocator
  delete hub;
}

Id add(lua_State* L, EngineHook hook) {
  Hub* hub = hub_of(L);
  if (hub == nullptr) return 0;
  auto e = std::make_unique<Entry>();
  e->id = hub->next_id++;
  e->mask = hook.mask & kAllEvents;
  e->count = hook.count;
  if (e->count <= 0) e->mask &= ~LUA_MASKCOUNT;
  e->fn = std::move(hook.fn);
  const Id id = e->id;
  hub->engine.push_back(std::move(e));
  recompute(*hub);
  spread(L, *hub);
  return id;
}

Id add_async(lua_State* L, Callback fn) {
  Hub* hub = hub_of(L);
  if (hub == nullptr) return 0;
  auto e = std::make_unique<Entry>();
  e->id = hub->next_id++;
  e->async = true;
  e->fn = std::move(fn);
  const Id id = e->id;
  hub->engine.push_back(std::move(e));
  return id;
}

Armer armer(lua_State* L) {
  Hub* hub = hub_of(L);
  if (hub == nullptr) return {};
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
  lua_State* main = lua_tothread(L, -1);
  lua_pop(L, 1);
  return {main, hub};
}

void arm(const Armer& a) {
  if (a.main == nullptr) return;
  static_cast<Hub*>(a.hub)->armed.store(true, std::memory_order_release);
  // Whatever else the thread listens to stays; dispatch() restores its count.
  lua_sethook(a.main, dispatch, lua_gethookmask(a.main) | LUA_MASKCOUNT, 1);
}

bool remove(lua_State* L, Id id) {
  Hub* hub = hub_of(L);
  if (hub == nullptr) return false;
  for (auto it = hub->engine.begin(); it != hub->engine.end(); ++it) {
    if ((*it)->id != id || !(*it)->live) continue;
    (*it)->live = false;
    if (hub->running == 0) hub->engine.erase(it);
    else hub->removed = true;
    recompute(*hub);
    spread(L, *hub);
    return true;
  }
  return false;
}

void sync(lua_State* thread) {
  Hub* hub = hub_of(thread);
  if (hub == nullptr) return;
  lua_checkstack(thread, 4);
  const int top = lua_gettop(thread);
  lua_pushthread(thread);
  push_entry_of_top(thread);
  apply(thread, *hub, read_entry(thread, -1));
  lua_settop(thread, top);
}

bool set_script_hook(lua_State* L, int thread_idx, int fn_idx, ScriptHook hook) {
  Hub* hub = hub_of(L);
  if (hub == nullptr) return false;
  fn_idx = lua_absindex(L, fn_idx);
  if (thread_idx != 0) thread_idx = lua_absindex(L, thread_idx);
  lua_State* thread = thread_idx == 0 ? L : lua_tothread(L, thread_idx);
  if (thread == nullptr) return false;
  hook.mask &= kAllEvents;
  if (hook.count <= 0) hook.mask &= ~LUA_MASKCOUNT;
  const bool set = hook.mask != 0 && lua_type(L, fn_idx) == LUA_TFUNCTION;
  if (!set) hook = {};
  const int top = lua_gettop(L);
  if (push_script_table(L, set)) {
    if (set) hub->script_hooks = true;
    push_thread(L, thread_idx);
    if (set) {
      lua_createtable(L, 4, 0);
      lua_pushvalue(L, fn_idx);
      lua_rawseti(L, -2, 1);
      lua_pushinteger(L, hook.mask);
      lua_rawseti(L, -2, 2);
      lua_pushinteger(L, hook.count);
      lua_rawseti(L, -2, 3);
      lua_pushinteger(L, hook.count);
      lua_rawseti(L, -2, 4);
    } else {
      lua_pushnil(L);
    }
    lua_rawset(L, -3);
  }
  lua_settop(L, top);
  apply(thread, *hub, hook);
  return true;
}

ScriptHook push_script_hook(lua_State* L, int thread_idx) {
  if (hub_of(L) == nullptr) return {};
  if (thread_idx != 0) thread_idx = lua_absindex(L, thread_idx);
  push_thread(L, thread_idx);
  push_entry_of_top(L);
  const ScriptHook hook = read_entry(L, -1);
  if (hook.mask == 0) {
    lua_pop(L, 1);
    return {};
  }
  lua_rawgeti(L, -1, 1);
  lua_remove(L, -2);
  return hook;
}

}  // namespace hooks

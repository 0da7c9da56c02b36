// Script loading: the session's Lua state, the entry script, and `require`
// over the project's VirtualFs instead of package.path.
//
//   assets::State L = assets::new_state();
//   Status s = game::setup_tables(L.get(), dev);
//   if (s) s = assets::install_require(L.get(), vfs);
//   Status loaded = assets::load_script(L.get(), *vfs);  // "initial load" on failure
#pragma once

#include <lua.hpp>

#include <memory>

#include "base/error.hpp"
#include "project/vfs.hpp"

namespace assets {

// Owns a Lua state; closes it when dropped, then frees its hook multiplexer.
struct StateCloser {
  void operator()(lua_State* L) const;
};
using State = std::unique_ptr<lua_State, StateCloser>;

// A fresh state with exactly base, coroutine, table, io, os, string, utf8,
// math, package (no native module loading) and debug (with the engine's
// guards, debug_lua.hpp), the hook multiplexer (hooks.hpp) and the
// generational collector.
State new_state();

// Replaces package.searchers with { preload searcher, project searcher }.
// The project searcher shares ownership of vfs.
Status install_require(lua_State* L, vfs::VfsHandle vfs);

// Sets to nil every package.loaded entry that names a module file of the
// project, so the next require runs the file again.
Status clear_user_modules(lua_State* L, const vfs::VirtualFs& vfs);

// Preprocesses, compiles (chunk name VirtualFs::script_name) and runs the
// entry script. "script not found" when there is none.
Status load_script(lua_State* L, const vfs::VirtualFs& vfs);

}  // namespace assets

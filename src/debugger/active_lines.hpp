// Which lines of a loaded chunk hold code, so that a breakpoint on a blank or
// comment line can move to the next line that will ever stop. Lua tells a
// function's own lines (lua_getinfo "L") but offers no way to reach the
// functions nested in a chunk before they run, so the chunk is dumped
// (lua_dump, with its debug information) and every function prototype in the
// dump is read: the same lines Lua's "L" gives, for all of them at once.
//
// LoadedLines remembers them per absolute file path, as chunks are loaded;
// owned by the debugger (and, before it starts, by the session).
#pragma once

#include <lua.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace active_lines {

// The lines with code of the function at the top of L's stack and of every
// function nested in it; none when the function is no Lua function or its
// dump is not in the layout this reader knows.
std::optional<std::set<int>> of_function(lua_State* L);
// The same from a dump of Lua 5.4's binary chunk format.
std::optional<std::set<int>> of_dump(std::string_view dump);

// The absolute path a chunk's source names, or "" for a chunk loaded from a
// string or named by the engine ("=..."). The debugger's breakpoints use the same.
std::string path_of_source(std::string_view source);

class LoadedLines {
 public:
  // A chunk just loaded, at the top of L's stack; gives its path when its
  // lines were learnt ("" otherwise).
  std::string record(lua_State* L, const std::string& chunk_name);
  // The lines of the last chunk loaded from that path; null before any.
  const std::set<int>* find(const std::string& path) const;

 private:
  std::map<std::string, std::set<int>> lines_;
};

}  // namespace active_lines

// The newest Lua modification time of a project directory, as live reload
// asks it every frame. Where the system reports changes, the tree is walked
// again only after a change that may move the time (or after the system lost
// some); where it cannot (no notification, a directory it will not watch, a
// linked file), every ask walks, as newest_lua_mtime alone would.
#pragma once

#include <filesystem>
#include <memory>

#include "project/vfs.hpp"

namespace vfs {

class LuaTime {
 public:
  // Owns `watcher`; none: walk on every ask.
  LuaTime(std::filesystem::path root, std::unique_ptr<dir_watch::Watcher> watcher);
  ~LuaTime();

  // Always what newest_lua_mtime(root) answers at this moment.
  MTime newest();

 private:
  std::filesystem::path root_;
  std::unique_ptr<dir_watch::Watcher> watcher_;
  bool walk_ = true;  // the time may have moved since the last walk
  MTime newest_;
};

}  // namespace vfs

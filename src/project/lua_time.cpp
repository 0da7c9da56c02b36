// The newest Lua time, walked again only when the directory watches report
// a change that may move it.
#include "project/lua_time.hpp"

#include <utility>

#include "platform/dir_watch.hpp"

namespace vfs {

LuaTime::LuaTime(std::filesystem::path root, std::unique_ptr<dir_watch::Watcher> watcher)
    : root_(std::move(root)), watcher_(std::move(watcher)) {}

LuaTime::~LuaTime() = default;

MTime LuaTime::newest() {
  if (!watcher_) return newest_lua_mtime(root_);
  const bool complete = watcher_->poll([this](const dir_watch::Event& e) {
    if (moves_lua_mtime(e.name, e.is_dir)) walk_ = true;
  });
  if (!complete) walk_ = true;
  if (!walk_) return newest_;
  // The walk watches every directory it lists, a new one included, and the
  // watches of directories that left the tree go.
  WalkWatch watch{*watcher_};
  newest_ = newest_lua_mtime(root_, &watch);
  watcher_->prune();
  walk_ = !watch.covered;
  return newest_;
}

}  // namespace vfs

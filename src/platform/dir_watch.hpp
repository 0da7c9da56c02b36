// Change notification for directories: the system tells what changed among
// the entries of the directories being watched, so a caller need not look at
// them again until something did. Linux asks the kernel (inotify); elsewhere,
// and where the system refuses, there is no watcher and callers look every time.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace dir_watch {

// One change reported by the system.
struct Event {
  std::string_view name;  // the entry of the watched directory; empty for the directory itself
  bool is_dir = false;    // the entry is a directory
};

// Owns its watches and the system's handle; used from one thread.
class Watcher {
 public:
  virtual ~Watcher() = default;

  // Watches the entries of the open directory `dir_fd` (not those further
  // down). False when the system refuses (watch limits, permissions) or
  // cannot report every change there (network and shared-folder file
  // systems, whose changes made elsewhere are never told).
  virtual bool add(int dir_fd) = 0;
  // Stops watching the directories not added since the previous prune.
  virtual void prune() = 0;
  // Hands every change since the previous poll to `seen`, without waiting.
  // False when the system lost changes (its queue overflowed): anything
  // below the watches may have changed.
  virtual bool poll(const std::function<void(const Event&)>& seen) = 0;
};

// None where the system offers no notification or refuses a handle.
std::unique_ptr<Watcher> open();

}  // namespace dir_watch

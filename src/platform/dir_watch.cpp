// Directory change notification through inotify on Linux; no watcher elsewhere.
#include "platform/dir_watch.hpp"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <unordered_map>
#endif

namespace dir_watch {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)

namespace {

// File systems whose changes made on another machine, or on the host of a
// virtual machine, never reach the kernel's notification: NFS, SMB and CIFS,
// 9P (a WSL2 drive, many shared folders), FUSE (sshfs and the like),
// VirtualBox shared folders, Ceph, AFS.
bool notifies_every_change(int dir_fd) {
  struct statfs info;
  if (fstatfs(dir_fd, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x01021997UL:  // 9P
    case 0x65735546UL:  // FUSE
    case 0x786F4256UL:  // VirtualBox shared folder
    case 0x00C36400UL:  // Ceph
    case 0x5346414FUL:  // AFS
      return false;
    default:
      return true;
  }
}

// What may change the entries the caller looks at: their contents and times,
// their coming, going and renaming, and the watched directory's own end.
constexpr uint32_t MASK = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                          IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

class Inotify final : public Watcher {
 public:
  explicit Inotify(int fd) : fd_(fd) {}
  ~Inotify() override { close(fd_); }

  bool add(int dir_fd) override {
    if (!notifies_every_change(dir_fd)) return false;
    // inotify names what it watches by path; the descriptor's own entry in
    // /proc names the directory itself, wherever it now is.
    char path[48];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", dir_fd);
    const int wd = inotify_add_watch(fd_, path, MASK);
    if (wd < 0) return false;
    added_[wd] = generation_;  // a directory already watched keeps its number
    return true;
  }

  void prune() override {
    for (auto it = added_.begin(); it != added_.end();) {
      if (it->second != generation_) {
        inotify_rm_watch(fd_, it->first);
        it = added_.erase(it);
      } else {
        ++it;
      }
    }
    ++generation_;
  }

  bool poll(const std::function<void(const Event&)>& seen) override {
    bool complete = true;
    while (true) {
      const ssize_t len = read(fd_, buffer_, sizeof buffer_);
      if (len < 0 && errno == EINTR) continue;
      if (len <= 0) break;  // EAGAIN: nothing more queued
      for (ssize_t at = 0; at < len;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer_ + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->mask & IN_Q_OVERFLOW) {
          complete = false;
          continue;
        }
        // Watches pruned by the caller still send their last events.
        const auto watch = added_.find(e->wd);
        if (watch == added_.end()) continue;
        if (e->mask & IN_IGNORED) added_.erase(watch);  // the directory is gone
        seen(Event{e->len ? std::string_view(e->name) : std::string_view(), (e->mask & IN_ISDIR) != 0});
      }
    }
    return complete;
  }

 private:
  int fd_;
  std::unordered_map<int, unsigned> added_;  // watch number -> generation of its last add
  unsigned generation_ = 0;
  alignas(inotify_event) char buffer_[64 * 1024];
};

}  // namespace

std::unique_ptr<Watcher> open() {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<Inotify>(fd);
}

#else

std::unique_ptr<Watcher> open() { return nullptr; }

#endif

}  // namespace dir_watch

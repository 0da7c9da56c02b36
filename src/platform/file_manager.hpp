// Showing a folder in the system's file manager, without waiting for it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace file_manager {

// The folder that holds `path`; the path itself when it has no parent.
std::filesystem::path containing_folder(const std::filesystem::path& path);

// A program started by launch_detached, followed without waiting for it.
class Started {
 public:
  Started(Started&& other) noexcept;
  Started& operator=(Started&& other) noexcept;
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  // Forgetting a program leaves it running.
  ~Started();

  // None while the program runs; once it ended, success for exit status 0,
  // otherwise the status or signal that ended it. Never blocks.
  std::optional<Status> finished();

 private:
  friend Result<Started> launch_detached(const std::vector<std::string>& argv);
  friend Result<Started> open_in_file_manager(const std::filesystem::path& path);
  Started(int report, std::string name) : report_(report), name_(std::move(name)) {}
  explicit Started(Status outcome) : outcome_(std::move(outcome)) {}

  int report_ = -1;  // read end of the watcher's pipe
  std::string name_;
  std::optional<Status> outcome_;
};

// Starts argv[0] (looked up in PATH) with the other entries as its arguments,
// passed as they are with no shell in between, and returns once it has
// started: the program runs on detached, and nothing waits for it. Fails with
// the reason when it could not be started.
Result<Started> launch_detached(const std::vector<std::string>& argv);

// Opens the folder that holds `path` in the file manager: "open" on macOS,
// explorer on Windows, xdg-open elsewhere.
Result<Started> open_in_file_manager(const std::filesystem::path& path);

}  // namespace file_manager

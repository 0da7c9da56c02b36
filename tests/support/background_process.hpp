// A child process that runs while the test drives it: output goes to files
// the test reads at any time; it is killed if still running at the end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace testing_support {

class BackgroundProcess {
 public:
  // Starts argv (argv[0] a path) with opts.cwd and opts.env; stdin is empty.
  BackgroundProcess(const std::vector<std::string>& argv, const ProcessOptions& opts,
                    const std::filesystem::path& output_dir);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // Standard output and error so far.
  std::string out() const;
  std::string err() const;
  // The exit status once it ended within `timeout` (128 + signal when killed), else none.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // Sends `signal` to the process (and its group) while it runs.
  void signal(int signal);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path out_, err_;
};

}  // namespace testing_support

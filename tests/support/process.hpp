// Runs a child process with captured output, for tests that use the real executable.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int status = -1;          // exit status; 128 + signal when killed by one
  bool timed_out = false;   // killed because it ran past its time limit
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::filesystem::path cwd;                               // empty: the test's own
  std::map<std::string, std::optional<std::string>> env;   // set (value) or remove (none)
  std::chrono::seconds timeout{60};
  bool stderr_terminal = false;  // give the child a pseudo-terminal as standard error
  // Give the child a pseudo-terminal as standard input (echo off) with this
  // text typed into it, followed by the end-of-input key. Otherwise standard
  // input is an empty pipe.
  std::optional<std::string> terminal_input;
  bool output_closed = false;    // standard output and error are pipes whose reader is gone from the start
};

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& opts = {});

// The built pomki with the given arguments.
ProcessResult run_pomki(const std::vector<std::string>& args, const ProcessOptions& opts = {});

}  // namespace testing_support

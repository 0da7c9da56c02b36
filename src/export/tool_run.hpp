// Runs an external program to its end and collects what it printed: export
// calls the shader tool chain (glslang, SPIRV-Cross) this way.
#pragma once

#include <string>
#include <vector>

#include "base/error.hpp"

namespace tool_run {

struct Outcome {
  int status = 0;      // the exit status; 128 + the signal when one ended it
  std::string output;  // standard output and standard error, interleaved
};

// Starts argv[0] (looked up in PATH) with the other entries as arguments, no
// shell in between, standard input empty, and waits for it. Fails only when
// the program could not be started ("{program}: {reason}"); a program that
// runs and fails is an Outcome with its status.
Result<Outcome> run(const std::vector<std::string>& argv);

}  // namespace tool_run

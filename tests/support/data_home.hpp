// Points the per-user data root (XDG_DATA_HOME) at a temporary directory for one test.
#pragma once

#include <filesystem>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace testing_support {

class DataHome {
 public:
  DataHome() = default;
  DataHome(const DataHome&) = delete;
  DataHome& operator=(const DataHome&) = delete;
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  ScopedEnv env_{"XDG_DATA_HOME", dir_.path().string()};
};

}  // namespace testing_support

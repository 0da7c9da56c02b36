#include "base/temp_dir.hpp"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace temp_dir {

TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TempDir::~TempDir() { remove(); }

void TempDir::remove() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  path_.clear();
}

TempDir TempDir::create(const fs::path& parent, std::string_view prefix, std::error_code& ec) {
  ec.clear();
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    ec = std::error_code(errno, std::generic_category());
    return {};
  }
  return TempDir(fs::path(pattern));
}

TempDir TempDir::create_in_system_temp(std::string_view prefix, std::error_code& ec) {
  const fs::path tmp = fs::temp_directory_path(ec);
  if (ec) return {};
  return create(tmp, prefix, ec);
}

}  // namespace temp_dir

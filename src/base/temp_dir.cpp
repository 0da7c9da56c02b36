/*
 * Creates uniquely named folders and deletes them with their content when the owner goes. The path
 * is the ownership: an empty one means nothing to delete, so a move empties its source and remove
 * clears the path.
 */
#include "base/temp_dir.hpp"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <utility>
#if defined(_WIN32)
#include <random>
#endif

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
  // The error-code overload keeps a failed deletion from throwing out of the destructor.
  fs::remove_all(path_, ec);
  path_.clear();
}

#if defined(_WIN32)
// Windows has no mkdtemp: random names until one is new, created by the call
// that fails when the folder already exists.
TempDir TempDir::create(const fs::path& parent, std::string_view prefix, std::error_code& ec) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 pick(seed());
  // sizeof counts the closing NUL: 37 - 2 = 35, the index of the last of 36 characters.
  std::uniform_int_distribution<int> index(0, sizeof kChars - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < 6; ++i) name += kChars[index(pick)];
    fs::path candidate = parent / name;
    ec.clear();
    // False without an error means the name is taken, so the next attempt draws another.
    if (fs::create_directory(candidate, ec)) return TempDir(std::move(candidate));
    if (ec) return {};
  }
  ec = std::make_error_code(std::errc::file_exists);
  return {};
}
#else
TempDir TempDir::create(const fs::path& parent, std::string_view prefix, std::error_code& ec) {
  ec.clear();
  // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer.
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    ec = std::error_code(errno, std::generic_category());
    return {};
  }
  return TempDir(fs::path(pattern));
}
#endif

TempDir TempDir::create_in_system_temp(std::string_view prefix, std::error_code& ec) {
  const fs::path tmp = fs::temp_directory_path(ec);
  if (ec) return {};
  return create(tmp, prefix, ec);
}

}  // namespace temp_dir

/*
 * Creates a test's scratch directory, puts files into it, and reads back or lists what a run left
 * on disk.
 */
#include "support/temp_dir.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace testing_support {

TempDir::TempDir() {
  std::error_code ec;
  dir_ = temp_dir::TempDir::create_in_system_temp("pomki-test-", ec);
  if (!dir_) throw std::runtime_error("mkdtemp failed: " + ec.message());
}

std::filesystem::path TempDir::write(std::string_view rel, std::string_view content) const {
  auto p = path() / std::filesystem::path(rel);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
  return p;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// cares must check existence itself.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> leftovers(const std::filesystem::path& tmp) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(tmp)) {
    const std::filesystem::path rel = std::filesystem::relative(e.path(), tmp);
    const std::string top = rel.begin()->string();
    // With "pomki-work-a" at the top, that folder and "pomki-work-a/.lock" are skipped, but
    // "pomki-work-a/x.bin" is reported.
    if (top.starts_with("pomki-work-") && (rel == top || rel.filename() == ".lock")) continue;
    out.push_back(rel.string());
  }
  // Directory iteration has no fixed order; sorting lets tests compare against a literal list.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace testing_support

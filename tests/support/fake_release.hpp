// The bytes of a runnable stand-in for pomki of another version, for update
// tests: the fake_release helper with the version written into it.
#pragma once

#include <stdexcept>
#include <string>

#include "support/temp_dir.hpp"

namespace testing_support {

inline std::string fake_release(const std::string& version) {
  std::string bytes = read_file(POMKI_FAKE_RELEASE);
  const std::string marker = "@@POMKI-FAKE-VERSION@@";
  const size_t at = bytes.find(marker);
  if (at == std::string::npos || version.size() >= 32) throw std::runtime_error("no version field in fake_release");
  std::string field = version;
  field.resize(32, '\0');
  bytes.replace(at + marker.size(), field.size(), field);
  return bytes;
}

}  // namespace testing_support

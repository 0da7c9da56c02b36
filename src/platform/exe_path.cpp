#include "platform/exe_path.hpp"

#include <cstdint>
#include <string>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace fs = std::filesystem;

namespace exe_path {

std::optional<fs::path> current() {
#if defined(__linux__)
  return fs::path("/proc/self/exe");
#elif defined(__APPLE__)
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::string buf(size, '\0');
  if (_NSGetExecutablePath(buf.data(), &size) != 0) return std::nullopt;
  return fs::path(buf.c_str());
#else
  return std::nullopt;
#endif
}

}  // namespace exe_path

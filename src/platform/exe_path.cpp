#include "platform/exe_path.hpp"

#include <cstdint>
#include <string>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#elif defined(_WIN32)
#include <windows.h>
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
#elif defined(_WIN32)
  // The buffer grows until the whole path fits: a full buffer may hold a cut one.
  std::wstring buf(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::nullopt;
    if (n < buf.size()) return fs::path(buf.substr(0, n));
    buf.resize(buf.size() * 2);
  }
#else
  return std::nullopt;
#endif
}

}  // namespace exe_path

// Files from assets/, compiled into the executable at build time.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace embedded {

// Every embedded file by its path below assets/ ("util.lua", "font/atlas.png").
const std::map<std::string, std::string_view, std::less<>>& table();

// The bytes of one embedded file, or none when the build holds no such file.
inline std::optional<std::string_view> find(std::string_view path) {
  const auto& files = table();
  auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

}  // namespace embedded

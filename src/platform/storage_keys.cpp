/*
 * Converts between a file path below a root and its prefixed store key; both directions refuse a
 * relative part that stays_below rejects.
 */
#include "platform/storage_keys.hpp"

namespace fs = std::filesystem;

namespace storage_keys {

namespace {

bool stays_below(const fs::path& rel) {
  if (rel.empty() || rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return false;
  for (const auto& part : rel)
    if (part == ".." || part == "." || part.empty()) return false;
  return true;
}

}  // namespace

std::optional<std::string> key_for(const fs::path& root, const fs::path& file) {
  // Works on the text of the paths alone, without resolving links: root "/d" with "/d/a/../b"
  // gives "b", while the root itself gives "." and is refused.
  const fs::path rel = file.lexically_normal().lexically_relative(root.lexically_normal());
  if (!stays_below(rel)) return std::nullopt;
  return std::string(kPrefix) + rel.generic_string();
}

std::optional<fs::path> file_for(const fs::path& root, std::string_view key) {
  if (key.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  const fs::path rel(std::string(key.substr(kPrefix.size())));
  if (!stays_below(rel)) return std::nullopt;
  return root / rel;
}

}  // namespace storage_keys

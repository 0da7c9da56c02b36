// Names of per-game files in a flat key-value store (the browser's local
// storage): "pomki:" followed by the file's path below the data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace storage_keys {

inline constexpr std::string_view kPrefix = "pomki:";

// The key of `file`, or none when it does not lie below `root`.
std::optional<std::string> key_for(const std::filesystem::path& root, const std::filesystem::path& file);

// The file a key names below `root`, or none for other keys and for names
// that are absolute or step outside `root`.
std::optional<std::filesystem::path> file_for(const std::filesystem::path& root, std::string_view key);

}  // namespace storage_keys

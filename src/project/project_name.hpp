// The human-facing name of a game and its file-name-safe slug.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace project_name {

struct ProjectName {
  std::string display;  // shown to people: window title, application name
  std::string slug;     // [a-z0-9] words joined by single hyphens; never empty

  // From the configured `name` and the project's name hint; never fails.
  static ProjectName resolve(std::optional<std::string_view> configured,
                             std::optional<std::string_view> hint);
};

// Lower-case ASCII letters and digits, every run of other characters turned into
// one hyphen, no hyphen at either end. None when nothing is left.
std::optional<std::string> slugify(std::string_view text);

}  // namespace project_name

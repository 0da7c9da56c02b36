// The macOS application folder of an export: "{display}.app" with
// Contents/MacOS/{slug}, Contents/Info.plist, Contents/PkgInfo and, with an
// icon, Contents/Resources/AppIcon.icns.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace macos_app {

// "&", "<", ">", "'" and '"' as XML entities ("&" first, so no entity is
// escaped twice).
std::string xml_escape(std::string_view text);

// The application folder's name: the display name and ".app", with "/", "\"
// and NUL (which would name other folders or end the name) turned into "-".
std::string app_folder_name(std::string_view display);

// The property list text; the CFBundleIconFile pair only `with_icon`.
std::string info_plist(std::string_view display, std::string_view slug, std::string_view game_id, bool with_icon);

// Lays the application out in `staging` and answers where its executable
// goes (Contents/MacOS/ + slug); the executable itself is not written.
Result<std::filesystem::path> stage_app_layout(const std::filesystem::path& staging, std::string_view display,
                                               std::string_view slug, std::string_view game_id,
                                               const std::optional<std::string>& icns);

}  // namespace macos_app

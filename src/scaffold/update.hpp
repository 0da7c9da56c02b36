// `pomki update`: asks the release host for its latest release, downloads and
// verifies that release's archive for this platform the way runtime templates
// are fetched, keeps a backup of the running executable and renames the new
// one over it in one step.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "export/http.hpp"
#include "export/templates.hpp"

namespace update {

// Response bodies of the latest-release query above this size are refused.
inline constexpr std::uint64_t kReleaseBodyCap = 1048576;

// Where one update asks, downloads from and writes to.
struct Settings {
  std::string endpoint;       // the latest-release resource
  std::string base;           // download base of the release archives
  std::filesystem::path exe;  // the executable to replace; canonicalised first
  http::Options options;      // client settings of the archive downloads
};

// Updates the running executable: the endpoint from release_endpoint(), the
// base from templates::template_base().
Status run();
// Updates `settings.exe`. Whatever fails, the executable is untouched and the
// working folder beside it is gone.
Status run(const Settings& settings);

// POMKI_UPDATE_URL when set and valid Unicode, else templates::kLatestRelease.
std::string release_endpoint();

// MAJOR.MINOR.PATCH of ASCII digits before the first "-": 1.2.3 and
// 1.2.3-beta.1, not 1.2, 1..3, 1.2.3.4 or v1.2.3.
bool is_valid_version(std::string_view version);

// The executable's path with ".bak" appended.
std::string backup_path(std::string_view exe);

// Why an executable at this path text ("/"-separated) must not be replaced:
// it belongs to a package manager or a source build, or sits on a network
// share. None when it may be.
std::optional<std::string> refusal(std::string_view path_text);

// The platform whose release archive replaces this build.
templates::Target own_target();

}  // namespace update

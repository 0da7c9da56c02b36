// Runtime templates: the per-platform runtimes published with every release,
// downloaded once per version, verified against their SHA-256 sidecars and
// unpacked into the per-user cache, where export and self-update find them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "export/unpack.hpp"
#include "export/http.hpp"

namespace templates {

// Where pomki's own releases are published: each release tag "v" + version
// holds that release's template archives and their sidecars.
inline constexpr std::string_view kDefaultBase = "https://github.com/pomkiengine/pomki/releases/download";
// Overrides kDefaultBase, e.g. with a mirror or a file:// folder of local builds.
inline constexpr const char* kBaseVariable = "POMKI_TEMPLATE_BASE";
// The hosting service's latest-release resource of the same repository, asked
// by `pomki update`; its archives then come from the base above.
inline constexpr std::string_view kLatestRelease = "https://api.github.com/repos/pomkiengine/pomki/releases/latest";
// Overrides kLatestRelease, e.g. with a local server in tests.
inline constexpr const char* kLatestReleaseVariable = "POMKI_UPDATE_URL";

inline constexpr std::uint64_t kArchiveCap = 268435456;  // 256 MiB
inline constexpr std::uint64_t kSidecarCap = 65536;

enum class Target { Linux, Macos, Windows, Web };
inline constexpr std::array<Target, 4> kTargets = {Target::Linux, Target::Macos, Target::Windows, Target::Web};

struct TargetInfo {
  std::string_view display;    // as messages name the target: as `--target` spells it
  std::string_view cache_dir;  // its folder below the version's
  std::string_view platform;   // in the archive's file name
  std::string_view extension;  // of the archive
};
const TargetInfo& info(Target target);

// The runtime files found in an unpacked template.
struct NativeRuntime {
  std::filesystem::path executable;
};
struct WebRuntime {
  std::filesystem::path js;
  std::filesystem::path wasm;
  std::filesystem::path shell;
};
using Runtime = std::variant<NativeRuntime, WebRuntime>;

// The cache root (templates live in its "templates" folder); fails with
// "could not resolve OS cache directory" when the system names none.
Result<std::filesystem::path> cache_dir();

// POMKI_TEMPLATE_BASE when set and valid Unicode (even empty), else kDefaultBase.
std::string template_base();
// "pomki-{version}-{platform}.{extension}".
std::string archive_name(std::string_view version, Target target);
// "{base}/v{version}/{archive name}", trailing "/" of the base removed.
std::string template_url(std::string_view base, std::string_view version, Target target);

// The client settings of a download: defaults, with a progress line when
// standard error is a terminal.
http::Options download_options();

// The unpacked template of version and target below cache_root/templates,
// downloaded and verified unless already cached (and not `no_cache`). A failure
// leaves no folder for the target behind.
Result<std::filesystem::path> ensure_cached(const std::filesystem::path& cache_root, std::string_view base,
                                            std::string_view version, Target target, bool no_cache,
                                            const http::Options& options = download_options());

// Downloads `url` to `dest` and checks it against the digest at url + ".sha256".
Status download_with_verify(const std::string& url, const std::filesystem::path& dest,
                            const http::Options& options = download_options());

// The lower-cased digest a sidecar's text begins with.
Result<std::string> sidecar_digest(std::string_view text);

// Unpacks a .tar.gz, .tgz or .zip template (see unpack::extract).
using unpack::extract;

// The target's runtime files anywhere below `dir`.
Result<Runtime> locate(const std::filesystem::path& dir, Target target);
// The first regular file named `name` in a depth-first walk in listing order;
// links are neither followed nor matched.
Result<std::filesystem::path> find_file(const std::filesystem::path& dir, std::string_view name);

// `pomki templates list` and `pomki templates clear` on the templates folder.
Status list_cache(const std::filesystem::path& templates_dir);
Status clear_cache(const std::filesystem::path& templates_dir);

// The folders in `dir` (links followed), sorted byte-wise by name.
Result<std::vector<std::filesystem::path>> read_subdirs(const std::filesystem::path& dir);
// The sizes of every non-directory entry below `dir`, links followed.
Result<std::uint64_t> dir_size(const std::filesystem::path& dir);

}  // namespace templates

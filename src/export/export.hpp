// `pomki export`: the portable bundle and one zip per platform, each holding
// the game fused onto that platform's runtime (an executable, a macOS
// application, or a web page with its loader and module).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "export/options.hpp"
#include "export/templates.hpp"
#include "project/bundle.hpp"
#include "project/project_name.hpp"

// ("export" itself is a C++ keyword.)
namespace exporter {

// What every target of one export shares.
struct Settings {
  std::string game_id;
  std::optional<std::filesystem::path> template_path;
  std::optional<std::string> template_url;
  std::optional<std::filesystem::path> web_shell;
  std::optional<std::string> icon;  // ICNS file bytes
  float game_width = 320.0f;
  float game_height = 180.0f;
  bool no_cache = false;
  bool force = false;
  std::filesystem::path project;  // the folder of the script, whose files no output may replace
};

using Names = project_name::ProjectName;

// The command.
Status run(const Options& options);

// The platform this build runs on, whose runtime is the running executable:
// linux for Linux x86_64, macos for macOS arm64, windows for Windows x86_64.
std::optional<templates::Target> host_target();

// The project's export name: the script's stem, its folder's name for a
// "main.lua", "game" when there is no usable stem.
std::string export_name(const std::filesystem::path& script);

// The file name a downloaded template is saved under: the address's last path
// segment (query and fragment cut) when it ends in .tar.gz, .tgz or .zip, else
// "template.tar.gz".
std::string download_name(std::string_view url);

// The page with every `width="640" height="360"` resized for the game: twice
// the game size, or once when its larger side exceeds 640.
std::string fit_canvas(std::string_view page, float game_width, float game_height);

// The page with its first <title> naming the game (HTML-escaped, control
// characters dropped); a page without one is returned as it is.
std::string title_page(std::string_view page, std::string_view title);

// One platform zip at `output`, from the given template, the running
// executable or the cache.
Status export_one_target(const bundle::Bundle& bundle, const Names& names, templates::Target target,
                         const Settings& settings, const std::filesystem::path& output);
Status export_from_archive(const bundle::Bundle& bundle, const Names& names, templates::Target target,
                           const Settings& settings, const std::filesystem::path& archive,
                           const std::filesystem::path& output);
Status export_from_runtime_dir(const bundle::Bundle& bundle, const Names& names, templates::Target target,
                               const Settings& settings, const std::filesystem::path& runtime_dir,
                               const std::filesystem::path& output);

// Where the fused executable goes in the staging folder; lays out the macOS
// application first.
Result<std::filesystem::path> staged_binary_path(const std::filesystem::path& staging, const Names& names,
                                                 templates::Target target, std::string_view game_id,
                                                 const std::optional<std::string>& icon);
// Fuses the bundle onto the runtime at `output`; a Windows executable is then
// marked as a GUI program.
Status fuse_exe(const bundle::Bundle& bundle, const std::filesystem::path& runtime,
                const std::filesystem::path& output, templates::Target target);
// Copies one runtime file into the staging folder, permissions included.
Status stage_file(const std::filesystem::path& source, const std::filesystem::path& dest);
// Writes the bundle file (no folders are created) and says so.
Status write_bundle(const bundle::Bundle& bundle, const std::filesystem::path& path);
// Creates the folder an output file goes in.
Status ensure_parent(const std::filesystem::path& path);

}  // namespace exporter

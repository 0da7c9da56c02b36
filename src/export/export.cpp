/*
 * Turns a Lua project into a bundle and, for each platform asked for, into a zip that holds the
 * game joined to a runtime. run resolves the script, builds the bundle, compiles the scripts,
 * fills Settings and checks the output path before it hands over to a bundle, single-target or
 * all-target export. export_one_target then picks the runtime: a given folder or archive, a
 * download, the running executable or a cached template. Each of these routes ends by filling a
 * temporary staging folder and zipping it. Failures travel back as Status or Result values, and
 * the temporary folders are held in locals of the function that uses them.
 */
#include "export/export.hpp"

#include <fmt/format.h>
#include <raylib.h>

#include <fcntl.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <variant>

#include "base/disk.hpp"
#include "base/files.hpp"
#include "base/msg.hpp"
#include "base/temp_dir.hpp"
#include "base/utf8.hpp"
#include "base/version.hpp"
#include "export/elf.hpp"
#include "export/icon.hpp"
#include "export/lua_check.hpp"
#include "export/macos_app.hpp"
#include "export/pe.hpp"
#include "export/project_config.hpp"
#include "export/web_shaders.hpp"
#include "export/work_area.hpp"
#include "export/zip.hpp"
#include "platform/exe_path.hpp"
#include "project/game_id.hpp"
#include "project/script_path.hpp"
#include "script/config.hpp"

namespace fs = std::filesystem;

namespace exporter {

using templates::Target;

namespace {

// A folder in the system's temporary area for one step of a target; one that
// a killed export left there goes with the next export.
// `context` words the failure: "{context}: {OS error}".
Result<temp_dir::TempDir> scratch_dir(std::string_view context) {
  std::error_code ec;
  temp_dir::TempDir dir = work_area::create(work_area::system_area(), "export-", ec);
  if (!dir) return Error::message(fmt::format("{}: {}", context, ec.message()));
  return dir;
}

const char* native_suffix(Target target) { return target == Target::Windows ? ".exe" : ""; }

// The view borrows the string inside the optional, so that optional must outlive it; run passes
// fields of its own config.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// Follows links, and a missing or unreadable path gives false instead of an exception.
bool names_regular_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The web page, loader, module and game.pomki in the staging folder.
Status stage_web(const bundle::Bundle& bundle, const templates::WebRuntime& web, const Names& names,
                 const Settings& settings, const fs::path& staging) {
  const fs::path page_path = settings.web_shell ? *settings.web_shell : web.shell;
  std::error_code ec;
  auto page = disk::read_whole(page_path, ec);
  if (!page) return Error::message(fmt::format("reading {}: {}", page_path.string(), ec.message()));
  // The title and canvas size are spliced into this text, so a page in another encoding is refused
  // before anything is staged.
  if (!utf8::valid(*page))
    return Error::message(fmt::format("reading {}: stream did not contain valid UTF-8", page_path.string()));
  const fs::path index = staging / "index.html";
  // Works on the page in memory: first the canvas size, then the title. The shell file it came
  // from is not modified.
  const std::string sized = fit_canvas(*page, settings.game_width, settings.game_height);
  if (auto ec = files::write_whole(index, title_page(sized, names.display), files::WriteMode::Replace))
    return files::path_error("writing", index, ec);
  // The staged files get fixed names whatever the runtime's own files are called.
  if (Status s = stage_file(web.js, staging / "pomki.js"); !s) return s;
  if (Status s = stage_file(web.wasm, staging / "pomki.wasm"); !s) return s;
  if (Status s = bundle.write_to_path(staging / "game.pomki"); !s)
    return Error::message("staging game.pomki: " + s.error().display());
  return {};
}

// Zips a finished staging folder to `output`.
Status zip_stage(const fs::path& staging, const fs::path& output) {
  if (Status s = ensure_parent(output); !s) return s;
  return zip::zip_dir(staging, output);
}

// The running executable's own file, to fuse the bundle onto a copy of it.
Result<fs::path> current_exe() {
  const auto exe = exe_path::current();
  if (!exe) return Error::message("locating current exe: the system does not name the running executable");
  std::error_code ec;
  // Resolves links, so the later steps read the real executable and not a link to it.
  fs::path file = fs::canonical(*exe, ec);
  if (ec) return Error::message("locating current exe: " + ec.message());
  return file;
}

// A fused Linux game without the debug information its runtime carried (a
// build from source carries tens of megabytes); the game after it stays.
Status strip_debug_info(const fs::path& exe) {
  std::error_code ec;
  auto file = disk::read_whole(exe, ec);
  if (!file) return Error::message(fmt::format("reading {}: {}", exe.string(), ec.message()));
  // Splits the file in two: the runtime in front, and the game appended behind it. Only the front
  // part is parsed as ELF, and the tail is copied over unchanged after the shorter runtime. With a
  // 40 MB runtime of which 30 MB is stripped and a 5 MB game, the file goes from 45 MB to 15 MB.
  const size_t runtime = bundle::fused_runtime_size(*file);
  const std::string_view image = std::string_view(*file).substr(0, runtime);
  if (!elf::is_elf(image)) return {};  // nothing an ELF tool chain put there
  auto info = elf::inspect(image, exe.string());
  if (!info) return info.error();
  // A runtime without debug sections keeps its bytes exactly; the file is not rewritten.
  if (!info->debug) return {};
  auto stripped = elf::strip(image, exe.string());
  if (!stripped) return stripped.error();
  stripped->append(std::string_view(*file).substr(runtime));
  if (auto err = files::write_whole(exe, *stripped, files::WriteMode::Replace))
    return files::path_error("writing", exe, err);
  return {};
}

// The shared libraries beyond every desktop's base set that the running
// executable needs (none for a release runtime).
std::vector<std::string> host_extra_libraries(const fs::path& exe) {
  std::error_code ec;
  auto image = disk::read_whole(exe, ec);
  // An executable that cannot be read or is not ELF gives an empty list, the same answer as one
  // that needs nothing extra. export_with_runtime then fuses onto it as usual.
  if (!image) return {};
  auto info = elf::inspect(*image, exe.string());
  return info ? elf::beyond_base(info->needed) : std::vector<std::string>{};
}

Status host_fuse(const bundle::Bundle& bundle, const Names& names, Target target, const Settings& settings,
                 const fs::path& output) {
  auto exe = current_exe();
  if (!exe) return exe.error();
  auto staging = scratch_dir("creating zip stage dir");
  if (!staging) return staging.error();
  // For macOS this also lays out the app folder, so it has to run before fuse_exe writes the
  // binary to the returned path.
  auto binary = staged_binary_path(staging->path(), names, target, settings.game_id, settings.icon);
  if (!binary) return binary.error();
  if (Status s = fuse_exe(bundle, *exe, *binary, target); !s) return s;
  if (Status s = zip_stage(staging->path(), output); !s) return s;
  msg::info("wrote {} (target: {}, host fuse, {} game file(s), {} bundle bytes)", output.string(),
            templates::info(target).display, bundle.size(), bundle.total_bytes());
  return {};
}

Status from_url(const bundle::Bundle& bundle, const Names& names, Target target, const Settings& settings,
                const std::string& url, const fs::path& output) {
  // The archive lies in this folder, so tmp must stay alive until export_from_archive has
  // returned.
  auto tmp = scratch_dir("creating download tmpdir");
  if (!tmp) return tmp.error();
  const fs::path archive = tmp->path() / download_name(url);
  msg::info("downloading {}", url);
  if (Status s = templates::download_with_verify(url, archive); !s) return s;
  return export_from_archive(bundle, names, target, settings, archive, output);
}

// Meant for the four platform targets. All and Bundle would fall through to Linux, so the callers
// handle those two before they get here.
Target to_target(ExportTarget t) {
  switch (t) {
    case ExportTarget::Macos: return Target::Macos;
    case ExportTarget::Windows: return Target::Windows;
    case ExportTarget::Web: return Target::Web;
    default: return Target::Linux;
  }
}

// For a slug of pong, a bundle is named pong.pomki and a platform export is a zip whose name
// starts with pong-. For All the result is a folder, not a file.
std::string default_output(ExportTarget target, const std::string& slug) {
  switch (target) {
    case ExportTarget::All: return "export";
    case ExportTarget::Bundle: return slug + ".pomki";
    default: return fmt::format("{}-{}.zip", slug, templates::info(to_target(target)).cache_dir);
  }
}

enum class OutputKind { Bundle, Zip };

// Whether the file at `path` is an earlier export of this kind, by its first bytes.
bool earlier_export(const fs::path& path, OutputKind kind) {
  std::error_code ec;
  // The link itself is examined, not what it points to, so a link to an old zip does not count as
  // an earlier export.
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return false;
  const files::Fd f = files::Fd::open(path, O_RDONLY, 0, ec);
  if (!f) return false;
  char head[8] = {};
  const size_t n = files::pread_full(f.get(), head, sizeof head, 0, ec);
  const std::string_view bytes(head, n);
  // Compares all the bytes read, up to eight, with the magic, so a file cut short before the end
  // of the magic does not match.
  if (kind == OutputKind::Bundle) return bytes == bundle::MAGIC;
  // The second signature is that of a zip with no entries, which has no file header at its start.
  return bytes.starts_with(std::string_view("PK\x03\x04", 4)) || bytes.starts_with(std::string_view("PK\x05\x06", 4));
}

// Whether `path` names one of the project's own files: an existing entry
// below the project's real folder, outside its export/ folder. Links are
// resolved, so a link to main.lua counts as main.lua.
bool project_file(const fs::path& path, const fs::path& project) {
  std::error_code ec;
  const fs::path root = fs::canonical(project, ec);
  if (ec) return false;
  // The weak form accepts a path whose last parts do not exist yet; such a path then fails the
  // exists check and is not a project file.
  const fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec || !fs::exists(real, ec)) return false;
  const fs::path rel = real.lexically_relative(root);
  // For a project in /g, the path /g/main.lua gives main.lua and counts, while /other/a.zip gives
  // a path starting with .. and does not.
  if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return false;
  // A file such as export/pong.zip may be replaced, but the export folder itself still counts as
  // part of the project.
  return *rel.begin() != "export" || rel == "export";
}

// An export replaces an earlier export of its kind. Anything else at the path
// (a document, a folder) only with --force, and never a file of the project
// being exported.
Status check_overwrite(const fs::path& path, OutputKind kind, const Settings& settings) {
  std::error_code ec;
  // An earlier export passes first, even inside the project folder, so repeated exports need no
  // flag. Since the link itself is examined, a dangling link also counts as something in the way.
  if (!fs::exists(fs::symlink_status(path, ec)) || earlier_export(path, kind)) return {};
  // Must come before the test of force, otherwise --force could overwrite the game's own sources.
  if (project_file(path, settings.project))
    return Error::message(fmt::format(
        "refusing to overwrite {}: it belongs to the project being exported. Choose an output path outside it or "
        "in its export/ folder.",
        path.string()));
  if (settings.force) return {};
  return Error::message(fmt::format("{} exists and is not an earlier {} export; pass --force to overwrite it.",
                                    path.string(), kind == OutputKind::Bundle ? "bundle" : "zip"));
}

Status run_all(const bundle::Bundle& bundle, const Names& names, const Settings& settings, const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return Error::message(fmt::format("creating export dir {}: {}", dir.string(), ec.message()));
  std::optional<Error> last_failure;
  size_t failures = 0;
  for (Target target : templates::kTargets) {
    const fs::path zip = dir / fmt::format("{}-{}.zip", names.slug, templates::info(target).cache_dir);
    // The check is made per target inside the loop, so a refused path skips that one platform and
    // the others are still exported.
    Status s = check_overwrite(zip, OutputKind::Zip, settings);
    if (s) s = export_one_target(bundle, names, target, settings, zip);
    if (!s) {
      msg::warn("skipping {}: {}", templates::info(target).display, s.error().display());
      last_failure = s.error();
      ++failures;
    }
  }
  const fs::path bundle_path = dir / (names.slug + ".pomki");
  // Unlike a platform zip, a refused or failed bundle ends the whole run with an error, even if
  // some zips have been written.
  if (Status s = check_overwrite(bundle_path, OutputKind::Bundle, settings); !s) return s;
  if (Status s = write_bundle(bundle, bundle_path); !s) return s;
  // One finished platform is enough for success. Only when every target failed is the last error
  // returned, and by then the bundle has already been written.
  if (failures == templates::kTargets.size()) return *last_failure;
  msg::info("export ready at {}/", dir.string());
  return {};
}

// Refuses, before anything is written, a game whose Lua files do not all
// compile; with `allow_errors` each failure is only a warning.
Status check_scripts(const bundle::Bundle& bundle, const fs::path& script, bool allow_errors) {
  const std::vector<lua_check::Failure> failures = lua_check::compile_all(bundle, script.filename().string());
  if (failures.empty()) return {};
  // Lists every failure before deciding, so the user can fix all the files in one go.
  for (const lua_check::Failure& failure : failures) {
    if (allow_errors) msg::warn("{}", failure);
    else msg::err("{}", failure);
  }
  if (allow_errors) {
    msg::warn("exporting anyway (--allow-errors): {} Lua file(s) do not compile", failures.size());
    return {};
  }
  return Error::message(fmt::format(
      "not exported: {} Lua file(s) do not compile. Fix them, or pass --allow-errors to export anyway.",
      failures.size()));
}

}  // namespace

// On a build for any other system or processor the result is empty and equals no target, so
// export_with_runtime never fuses onto the running executable there.
std::optional<Target> host_target() {
#if defined(__linux__) && defined(__x86_64__)
  return Target::Linux;
#elif defined(__APPLE__) && defined(__aarch64__)
  return Target::Macos;
#elif defined(_WIN32) && (defined(__x86_64__) || defined(_M_X64))
  return Target::Windows;
#else
  return std::nullopt;
#endif
}

// The stem is used unless it is main, which says nothing about the game: pong/main.lua gives pong,
// and pong/demo.lua gives demo. A stem that is empty or not valid UTF-8 becomes game, and an
// unusable folder name leaves main.
std::string export_name(const fs::path& script) {
  const std::string stem = script.stem().string();
  if (stem.empty() || !utf8::valid(stem)) return "game";
  if (stem != "main") return stem;
  const std::string folder = script.parent_path().filename().string();
  if (folder.empty() || !utf8::valid(folder)) return stem;
  return folder;
}

// Drops the query and fragment before taking the last path part: files/linux.zip?v=2 gives
// linux.zip. A part without a known archive ending, such as latest, gives the fixed fallback name.
std::string download_name(std::string_view url) {
  const size_t cut = url.find_first_of("?#");
  if (cut != std::string_view::npos) url = url.substr(0, cut);
  const size_t slash = url.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? url : url.substr(slash + 1);
  if (last.ends_with(".tar.gz") || last.ends_with(".tgz") || last.ends_with(".zip")) return std::string(last);
  return "template.tar.gz";
}

// Replaces what stands between the first pair of title tags. A page without a complete pair is
// returned unchanged.
std::string title_page(std::string_view page, std::string_view title) {
  constexpr std::string_view kOpen = "<title>", kClose = "</title>";
  const size_t open = page.find(kOpen);
  if (open == std::string_view::npos) return std::string(page);
  const size_t from = open + kOpen.size();
  const size_t close = page.find(kClose, from);
  if (close == std::string_view::npos) return std::string(page);
  std::string out(page.substr(0, from));
  // Characters with a meaning in HTML are escaped, so a game's name cannot end the title early or
  // open a tag. The unsigned cast in the default case lets the bytes of non-ASCII letters through;
  // as signed values they would fall below 0x20 and be lost.
  for (const char c : title) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters have no place in a title.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
    }
  }
  // Resumes at the closing tag, so it and the rest of the page are kept.
  out.append(page.substr(close));
  return out;
}

std::string fit_canvas(std::string_view page, float game_width, float game_height) {
  constexpr std::string_view kDefault = R"(width="640" height="360")";
  // Small games are doubled: 320 by 180 becomes 640 by 360. Once either side is above 640 the size
  // is kept, so 800 by 600 stays as it is, while a width of exactly 640 is still doubled.
  const int scale = std::max(game_width, game_height) > 640.0f ? 1 : 2;
  const std::string sized = fmt::format(R"(width="{}" height="{}")", static_cast<long long>(std::trunc(game_width * scale)),
                                        static_cast<long long>(std::trunc(game_height * scale)));
  std::string out;
  out.reserve(page.size());
  for (size_t at = 0;;) {
    const size_t hit = page.find(kDefault, at);
    // Without another match the rest of the page is copied, so a shell that sets its own canvas
    // size comes out unchanged.
    if (hit == std::string_view::npos) {
      out.append(page.substr(at));
      return out;
    }
    out.append(page.substr(at, hit - at));
    out.append(sized);
    // The search goes on in the source page behind the match and never looks at inserted text. It
    // therefore ends even when the new size is the same as the default.
    at = hit + kDefault.size();
  }
}

Status ensure_parent(const fs::path& path) {
  const fs::path parent = path.parent_path();
  // A bare file name has no parent part; it goes into the current folder, and there is nothing to
  // create.
  if (parent.empty()) return {};
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return Error::message(fmt::format("creating output dir {}: {}", parent.string(), ec.message()));
  return {};
}

Status write_bundle(const bundle::Bundle& bundle, const fs::path& path) {
  if (Status s = bundle.write_to_path(path); !s)
    return Error::message(fmt::format("writing bundle to {}: {}", path.string(), s.error().display()));
  msg::info("wrote {} ({} file(s), {} bytes)", path.string(), bundle.size(), bundle.total_bytes());
  return {};
}

Status stage_file(const fs::path& source, const fs::path& dest) {
  std::error_code ec;
  // Replaces a file already at the destination instead of failing on it.
  fs::copy_file(source, dest, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    const std::string name = dest.has_filename() ? dest.filename().string() : "<unknown>";
    return Error::message(fmt::format("staging {}: {}", name, ec.message()));
  }
  return {};
}

// Only macOS uses the display name, the id and the icon. The other platforms get a single file at
// the top of the staging folder, for example pong.exe for Windows and pong for Linux.
Result<fs::path> staged_binary_path(const fs::path& staging, const Names& names, Target target,
                                    std::string_view game_id, const std::optional<std::string>& icon) {
  if (target == Target::Macos) return macos_app::stage_app_layout(staging, names.display, names.slug, game_id, icon);
  return staging / (names.slug + native_suffix(target));
}

Status fuse_exe(const bundle::Bundle& bundle, const fs::path& runtime, const fs::path& output, Target target) {
  if (Status s = bundle.fuse(runtime, output); !s)
    return Error::message(fmt::format("fusing bundle onto {}: {}", runtime.string(), s.error().display()));
  // Both platform steps change the fused output in place, so they follow the fuse and leave the
  // runtime it was made from as it was.
  if (target == Target::Windows)
    if (Status s = pe::patch_windows_subsystem_to_gui(output); !s) return s;
  if (target == Target::Linux)
    if (Status s = strip_debug_info(output); !s) return s;
  msg::info("fused {} ({} file(s), {} bytes bundled)", output.string(), bundle.size(), bundle.total_bytes());
  return {};
}

Status export_from_runtime_dir(const bundle::Bundle& bundle, const Names& names, Target target,
                               const Settings& settings, const fs::path& runtime_dir, const fs::path& output) {
  // Looks for the runtime before a staging folder is made, so an incomplete template folder fails
  // early.
  auto runtime = templates::locate(runtime_dir, target);
  if (!runtime) return runtime.error();
  auto staging = scratch_dir("creating zip stage dir");
  if (!staging) return staging.error();
  // A native runtime is one executable to fuse the bundle onto; the web runtime is a set of files
  // with the bundle staged beside them.
  if (const auto* native = std::get_if<templates::NativeRuntime>(&*runtime)) {
    auto binary = staged_binary_path(staging->path(), names, target, settings.game_id, settings.icon);
    if (!binary) return binary.error();
    if (Status s = fuse_exe(bundle, native->executable, *binary, target); !s) return s;
  } else {
    if (Status s = stage_web(bundle, std::get<templates::WebRuntime>(*runtime), names, settings, staging->path()); !s)
      return s;
  }
  if (Status s = zip_stage(staging->path(), output); !s) return s;
  msg::info("wrote {} (target: {}, {} game file(s), {} bundle bytes)", output.string(),
            templates::info(target).display, bundle.size(), bundle.total_bytes());
  return {};
}

Status export_from_archive(const bundle::Bundle& bundle, const Names& names, Target target, const Settings& settings,
                           const fs::path& archive, const fs::path& output) {
  if (!names_regular_file(archive)) return Error::message("template archive not found: " + archive.string());
  // The extracted runtime lives in this folder and is read during the export, so scratch must stay
  // in scope until the return below has finished.
  auto scratch = scratch_dir("creating template scratch dir");
  if (!scratch) return scratch.error();
  const fs::path extracted = scratch->path() / "extracted";
  if (Status s = templates::extract(archive, extracted); !s) return s;
  return export_from_runtime_dir(bundle, names, target, settings, extracted, output);
}

namespace {

// One platform zip from the runtime the settings choose.
Status export_with_runtime(const bundle::Bundle& bundle, const Names& names, Target target, const Settings& settings,
                           const fs::path& output) {
  // A runtime named by the user comes first, and a path wins over a URL. If it fails, the error is
  // returned and no other runtime is tried.
  if (settings.template_path) {
    std::error_code ec;
    if (fs::is_directory(*settings.template_path, ec))
      return export_from_runtime_dir(bundle, names, target, settings, *settings.template_path, output);
    return export_from_archive(bundle, names, target, settings, *settings.template_path, output);
  }
  if (settings.template_url) return from_url(bundle, names, target, settings, *settings.template_url, output);
  // A pomki built from source needs libraries a player's machine may lack:
  // the Linux game then comes from the Linux runtime template, and from this
  // executable only when no template can be had.
  std::vector<std::string> extra;
  if (host_target() == target && target == Target::Linux)
    if (auto exe = current_exe()) extra = host_extra_libraries(*exe);
  // The list is also empty when the host is not Linux, so macOS and Windows hosts fuse onto
  // themselves without this test of libraries.
  if (host_target() == target && extra.empty()) return host_fuse(bundle, names, target, settings, output);
  auto root = templates::cache_dir();
  // A missing cache folder is turned into the same kind of error as a failed fetch, so both are
  // handled by the lines below.
  auto dir = root ? templates::ensure_cached(*root, templates::template_base(), version::kText, target, settings.no_cache)
                  : Result<fs::path>(root.error());
  if (dir) return export_from_runtime_dir(bundle, names, target, settings, *dir, output);
  // An empty list here means the target is not the host's, so there is no executable to fall back
  // on and the template error is final.
  if (extra.empty()) return dir.error();
  std::string list;
  for (const std::string& lib : extra) list += (list.empty() ? "" : " ") + lib;
  // Reached when a Linux host needs extra libraries and got no template. The export still
  // succeeds, but the user is told which libraries players must have.
  msg::warn("no linux runtime template ({}); the linux game is fused onto this pomki, a build that needs these "
            "libraries on the player's machine: {}",
            dir.error().display(), list);
  return host_fuse(bundle, names, target, settings, output);
}

}  // namespace

Status export_one_target(const bundle::Bundle& bundle, const Names& names, Target target, const Settings& settings,
                         const fs::path& output) {
  // Checked before any runtime is fetched: the browser only compiles GLSL ES.
  if (target == Target::Web) {
    // The result is a separate bundle for the web target; the one passed in stays as it is for the
    // other platforms of an all-target export.
    auto web = web_shaders::for_web(bundle);
    if (!web) return web.error();
    return export_with_runtime(*web, names, target, settings, output);
  }
  return export_with_runtime(bundle, names, target, settings, output);
}

Status run(const Options& options) {
  auto resolved = script_path::resolve(options.path);
  if (!resolved) return resolved.error();
  fs::path script(*resolved);
  {
    std::error_code ec;
    // With links resolved, the script's parent is the real project folder. The export name, the
    // shell.html lookup and the overwrite check all build on it. If this fails, the path is kept
    // as given.
    fs::path canonical = fs::canonical(script, ec);
    if (!ec) script = std::move(canonical);
  }

  // Collects the names of files that were not bundled because they are links leading outside the
  // project. It is read again for the icon and printed as a warning below.
  std::vector<std::string> left_out;
  auto bundle = bundle::Bundle::from_project(script, &left_out);
  if (!bundle)
    return Error::message(fmt::format("building bundle from {}: {}", script.string(), bundle.error().display()));
  const auto outside = [&](const std::string& name) {
    return std::find(left_out.begin(), left_out.end(), name) != left_out.end();
  };
  const std::string name = export_name(script);

  const bool platform = options.target != ExportTarget::All && options.target != ExportTarget::Bundle;
  // One runtime cannot serve several platforms, and a plain bundle contains none, so the
  // combination is refused instead of being ignored.
  if (!platform && (options.template_path || options.template_url))
    return Error::message("--template-path / --template-url only apply to --target {linux,macos,windows,web}");

  // Comes before the icon work, any download and any write, so a broken script costs the user no
  // waiting.
  if (Status s = check_scripts(*bundle, script, options.allow_errors); !s) return s;

  Settings settings;
  if (options.web_shell) {
    if (options.target != ExportTarget::Web && options.target != ExportTarget::All)
      return Error::message("--web-shell only applies to --target {web,all}");
    // A page named explicitly must exist. The shell.html beside the script is optional, and its
    // absence is no error.
    if (!names_regular_file(*options.web_shell)) return Error::message("--web-shell file not found: " + *options.web_shell);
    settings.web_shell = fs::path(*options.web_shell);
  } else if (const fs::path beside = script.parent_path() / "shell.html"; names_regular_file(beside)) {
    // A shell.html that leads outside the project is reported and not used; the runtime's own page
    // then takes its place.
    if (bundle::outside_project(script.parent_path(), beside)) left_out.push_back("shell.html");
    else settings.web_shell = beside;
  }
  // shell.html may have been appended at the end, so the list is sorted before it is printed.
  std::sort(left_out.begin(), left_out.end());
  if (!left_out.empty())
    msg::warn("left out of the export, linked from outside the project: {}", fmt::join(left_out, ", "));

  // No window opens here: raylib only decodes and encodes icon images, and
  // a sheet it cannot read already falls back to the built-in icon.
  SetTraceLogLevel(LOG_NONE);
  config::Config config = read_project_config(script);
  // The icon is cut from the sprite sheet, which must not come from outside either.
  if (outside("sprites.png")) config.icon.reset();
  // The configured name comes first and the name taken from the script or folder is the fallback.
  // The slug is used for file names, the display name for the page title and the app.
  const Names names = Names::resolve(view(config.name), name);
  settings.game_id = game_id::GameId::resolve(view(config.game_id), name, &*bundle).str();
  settings.template_path = options.template_path ? std::optional<fs::path>(*options.template_path) : std::nullopt;
  settings.template_url = options.template_url;
  settings.game_width = config.game_width;
  settings.game_height = config.game_height;
  settings.no_cache = options.no_cache;
  settings.force = options.force;
  // Needed by check_overwrite to recognise the project's own files.
  settings.project = script.parent_path();

  // A failed icon does not stop the export; settings.icon stays empty and only a warning is
  // printed.
  if (auto icns = icon::resolve_icns_for_export(config, script)) settings.icon = std::move(*icns);
  else msg::warn("icon: {}; macOS bundle will ship without an icon", icns.error().display());

  const fs::path output = options.output ? fs::path(*options.output) : fs::path(default_output(options.target, names.slug));
  // For All the output is a folder, so each file in it is checked by run_all instead. For the rest
  // the check happens here, before any runtime is downloaded.
  if (options.target != ExportTarget::All) {
    const OutputKind kind = options.target == ExportTarget::Bundle ? OutputKind::Bundle : OutputKind::Zip;
    if (Status s = check_overwrite(output, kind, settings); !s) return s;
  }
  switch (options.target) {
    case ExportTarget::Bundle: return write_bundle(*bundle, output);
    case ExportTarget::All: return run_all(*bundle, names, settings, output);
    default: return export_one_target(*bundle, names, to_target(options.target), settings, output);
  }
}

}  // namespace exporter

// The project layout over its backings (a directory, a bundle) and the path
// rules they share. Every operation answers none/empty on error: callers decide
// what is missing.
#include "project/vfs.hpp"

#include <algorithm>
#include <system_error>

#include "platform/dir_watch.hpp"
#include "project/bundle.hpp"
#include "project/lua_time.hpp"
#include "base/disk.hpp"
#include "base/utf8.hpp"

namespace vfs {

namespace fs = std::filesystem;

// Answers the lower-case form, so "OGG" gives "ogg"; an extension outside the list gives none.
std::optional<std::string> music_extension(std::string_view extension) {
  const std::string lower = utf8::ascii_lower(extension);
  for (const char* known : {"ogg", "mp3", "wav", "flac"})
    if (lower == known) return lower;
  return std::nullopt;
}

// Accepts only components joined by single forward slashes, none of them empty, "." or "..". A
// backslash is refused on every platform because Windows treats it as a separator.
bool safe_rel_path(std::string_view path) {
  if (path.empty() || path.find('\\') != std::string_view::npos || path.front() == '/') return false;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    // The empty test also catches doubled and trailing slashes: for "a/" the second round starts
    // at the end of the text and finds an empty part.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// A map name is a single component, so "caves/one" is refused here although safe_rel_path accepts
// it.
bool map_name_ok(std::string_view name) {
  return name.find('/') == std::string_view::npos && safe_rel_path(name);
}

std::optional<std::vector<std::string>> module_candidates(std::string_view name) {
  // Slashes are refused before the dots are turned into slashes; afterwards the two could not be
  // told apart.
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return std::nullopt;
  std::string p(name);
  for (char& c : p)
    if (c == '.') c = '/';
  // Misplaced dots show up here as empty components: "a..b" has become "a//b", and ".a" has become
  // "/a".
  if (!safe_rel_path(p)) return std::nullopt;
  // The order is the lookup order: "ui.button" means ui/button.lua first, then ui/button/init.lua.
  return std::vector<std::string>{p + ".lua", p + "/init.lua"};
}

bool is_meta_chunk(std::string_view bytes) {
  // The marker must lie within the first 256 bytes; a longer file is not searched further.
  const std::string_view head = bytes.substr(0, 256);
  if (!utf8::valid(head)) return false;
  size_t start = 0;
  // Equality is allowed because a newline at the very end puts start at head.size(); that round
  // sees an empty line and stops.
  while (start <= head.size()) {
    const size_t nl = head.find('\n', start);
    std::string_view line = head.substr(start, nl == std::string_view::npos ? head.npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = utf8::trim_start(line);
    // The first line that is not blank decides: "\r\n---@meta" counts, while a marker below a line
    // of code does not.
    if (!line.empty()) return line.starts_with("---@meta");
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return false;
}

namespace {

using disk::split_name;

// Every read of the project view answers none on error, whatever the cause.
std::optional<Bytes> read_whole(const fs::path& path) {
  std::error_code ec;
  return disk::read_whole(path, ec);
}

// None covers both a missing file and a time that cannot be read, so callers use it as their
// existence test too.
MTime mtime_of(const fs::path& path) {
  std::error_code ec;
  const auto t = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return t;
}

// The depth-first walk shared by for_each_lua_file and freshest_lua_mtime.
template <class Visit>
void walk_lua_files(const fs::path& root, Visit&& visit) {
  // Each entry pairs a folder on disk with its prefix relative to the root, which is empty or ends
  // in "/". The explicit stack keeps deep trees off the native stack.
  std::vector<std::pair<fs::path, std::string>> stack{{root, ""}};
  while (!stack.empty()) {
    auto [dir, prefix] = std::move(stack.back());
    stack.pop_back();
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    // A folder that cannot be opened is skipped, and the folders still waiting are walked as
    // usual.
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const std::string name = it->path().filename().string();
      if (!utf8::valid(name) || name.starts_with('.')) continue;
      std::error_code type_ec;
      // The link's own status is asked for, so a linked folder is not entered and a cycle of links
      // cannot trap the walk. A link whose name ends in .lua is still visited, since files are
      // chosen by name.
      const fs::file_status status = it->symlink_status(type_ec);
      if (type_ec) continue;
      // Keep the root as the caller gave it: "" stays relative, not "./x".
      const fs::path full = dir.empty() ? fs::path(name) : dir / name;
      if (fs::is_directory(status)) {
        stack.emplace_back(full, prefix + name + "/");
      } else if (split_name(name).extension == "lua") {
        visit(prefix + name, full);
      }
    }
  }
}

}  // namespace

void for_each_lua_file(const fs::path& root, std::vector<std::pair<std::string, fs::path>>& out) {
  walk_lua_files(root, [&](std::string rel, const fs::path& full) { out.emplace_back(std::move(rel), full); });
}

void for_each_file_below(const fs::path& root, std::string_view dir, std::vector<std::pair<std::string, fs::path>>& out,
                         std::error_code& ec) {
  // A missing folder returns with ec clear and adds nothing. An error during the walk sets ec, and
  // out keeps the files found before it.
  ec.clear();
  const fs::path top = root / dir;
  std::error_code probe;
  if (!fs::is_directory(top, probe)) return;
  fs::recursive_directory_iterator it(top, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string leaf = it->path().filename().string();
    std::error_code type_ec;
    if (leaf.starts_with('.') || !utf8::valid(leaf)) {
      // Skipping the entry alone would still list what lies below it, so recursion into a hidden
      // or badly named folder is switched off as well.
      if (it->is_directory(type_ec)) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(type_ec)) continue;
    // Rebuilds the project path with forward slashes on every platform: for dir "data", the file
    // levels/one.txt below it becomes "data/levels/one.txt".
    std::string rel = std::string(dir) + "/" + it->path().lexically_relative(top).generic_string();
    if (!utf8::valid(rel) || !vfs::safe_rel_path(rel)) continue;
    out.emplace_back(std::move(rel), it->path());
  }
}

using vfs::Bytes;
using vfs::MTime;

// ---- The layout ----

std::optional<std::string> VirtualFs::music_type(std::string_view extension) const {
  return vfs::music_extension(extension);
}

// The layout methods from here on reach storage through the backing's read, mtime, list, list_tree
// and chunk_name, so folder names and path rules are written once for both backings.
std::optional<Bytes> VirtualFs::read_sprites() const { return read("sprites.png"); }

MTime VirtualFs::sprites_mtime() const { return mtime("sprites.png"); }

std::vector<std::string> VirtualFs::sfx_stems() const {
  std::vector<std::string> stems;
  // The extension is matched exactly, because read_sfx builds its file name with ".wav".
  for (auto& item : list("sfx"))
    if (item.parts.extension == "wav") stems.push_back(std::move(item.parts.stem));
  return stems;
}

std::optional<Bytes> VirtualFs::read_sfx(std::string_view stem) const {
  // Stems come from the listings; a name that would leave sfx/ is refused all the same.
  const std::string rel = "sfx/" + std::string(stem) + ".wav";
  if (!vfs::safe_rel_path(rel)) return std::nullopt;
  return read(rel);
}

std::map<std::string, fs::file_time_type> VirtualFs::sfx_manifest() const {
  std::map<std::string, fs::file_time_type> manifest;
  for (auto& item : list("sfx")) {
    if (item.parts.extension != "wav") continue;
    // A file that vanishes between the listing and this call has no time and is left out of the
    // manifest.
    if (auto t = mtime(item.rel)) manifest[item.parts.stem] = *t;
  }
  return manifest;
}

namespace {

// The extensions of a map file, the one Tiled saves by default first.
constexpr std::string_view kMapExtensions[] = {"tmj", "json"};

}  // namespace

std::vector<std::string> VirtualFs::map_names() const {
  std::vector<std::string> names;
  for (auto& item : list("maps")) {
    // Applies the same name rule as read_map, so a listed name is one that read_map accepts. A
    // bundle's listing also holds entries from deeper folders.
    if (!item.parts.extension || !vfs::map_name_ok(item.parts.stem)) continue;
    for (std::string_view ext : kMapExtensions)
      if (*item.parts.extension == ext) names.push_back(std::move(item.parts.stem));
  }
  // unique removes only neighbouring duplicates, hence the sort. A map present as both cave.tmj
  // and cave.json is listed once.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::optional<vfs::MapSource> VirtualFs::read_map(std::string_view name) const {
  if (!vfs::map_name_ok(name)) return std::nullopt;
  // The extensions are tried in order, so cave.tmj wins over cave.json; the path actually read is
  // returned with the bytes.
  for (std::string_view ext : kMapExtensions) {
    std::string rel = "maps/" + std::string(name) + "." + std::string(ext);
    if (auto bytes = read(rel)) return vfs::MapSource{std::move(*bytes), std::move(rel)};
  }
  return std::nullopt;
}

std::map<std::string, fs::file_time_type> VirtualFs::map_manifest() const {
  std::map<std::string, fs::file_time_type> manifest;
  for (const std::string& name : map_names()) {
    for (std::string_view ext : kMapExtensions) {
      // Follows the extension order of read_map and stops at the first hit, so the time belongs to
      // the file that read_map tries first.
      if (auto t = mtime("maps/" + name + "." + std::string(ext))) {
        manifest[name] = *t;
        break;
      }
    }
  }
  return manifest;
}

std::vector<vfs::MusicEntry> VirtualFs::music_entries() const {
  std::vector<vfs::MusicEntry> entries;
  for (auto& item : list("music")) {
    if (!item.parts.extension) continue;
    if (auto type = music_type(*item.parts.extension)) entries.push_back({std::move(item.parts.stem), *type});
  }
  return entries;
}

std::optional<Bytes> VirtualFs::read_music(std::string_view stem, std::string_view extension) const {
  const std::string rel = "music/" + std::string(stem) + "." + std::string(extension);
  if (!vfs::safe_rel_path(rel)) return std::nullopt;
  // The exact name comes first and is the usual case; the folder is listed only when this read
  // finds nothing.
  if (auto bytes = read(rel)) return bytes;
  // music_entries lowers the extension, so Theme.OGG is listed as (Theme, ogg):
  // find the name it came from, as a case-sensitive file system needs.
  const auto wanted = music_type(extension);
  if (!wanted) return std::nullopt;
  for (const auto& item : list("music")) {
    if (item.parts.stem != stem || !item.parts.extension) continue;
    // Both sides are compared in lower case, so a request for (Theme, ogg) matches Theme.OGG,
    // which is then read under its listed name.
    if (music_type(*item.parts.extension) != wanted) continue;
    if (auto bytes = read(item.rel)) return bytes;
  }
  return std::nullopt;
}

std::map<std::string, fs::file_time_type> VirtualFs::music_manifest() const {
  std::map<std::string, fs::file_time_type> manifest;
  for (auto& item : list("music")) {
    if (!item.parts.extension || !music_type(*item.parts.extension)) continue;
    if (auto t = mtime(item.rel)) manifest[item.parts.stem] = *t;
  }
  return manifest;
}

std::optional<vfs::ModuleSource> VirtualFs::read_module(std::string_view name) const {
  // A name that breaks the module rules and a module with no file both answer none.
  const auto candidates = vfs::module_candidates(name);
  if (!candidates) return std::nullopt;
  for (const auto& candidate : *candidates) {
    auto bytes = read(candidate);
    // Only a missing candidate moves on to the next one. A stub found at name.lua ends the search,
    // and name/init.lua is not tried.
    if (!bytes) continue;
    // An editor stub shadows the game's module on purpose: never load it.
    if (vfs::is_meta_chunk(*bytes)) return std::nullopt;
    return vfs::ModuleSource{std::move(*bytes), chunk_name(candidate)};
  }
  return std::nullopt;
}

MTime VirtualFs::module_mtime(std::string_view name) const {
  const auto candidates = vfs::module_candidates(name);
  if (!candidates) return std::nullopt;
  // Uses the candidate order of read_module but does not look at the contents, so a stub's time is
  // answered as well.
  for (const auto& candidate : *candidates)
    if (auto t = mtime(candidate)) return t;
  return std::nullopt;
}

std::optional<Bytes> VirtualFs::read_file(std::string_view rel) const {
  if (!vfs::safe_rel_path(rel)) return std::nullopt;
  return read(rel);
}

MTime VirtualFs::file_mtime(std::string_view rel) const {
  if (!vfs::safe_rel_path(rel)) return std::nullopt;
  return mtime(rel);
}

std::vector<std::string> VirtualFs::data_paths() const {
  std::vector<std::string> paths = list_tree("data");
  // A bundle's names come from a file anyone may write: keep only paths a game can ask for.
  std::erase_if(paths, [](const std::string& p) { return !vfs::safe_rel_path(p); });
  // Sorting makes the result independent of the order in which the backing lists its files.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::map<std::string, fs::file_time_type> VirtualFs::data_manifest() const {
  std::map<std::string, fs::file_time_type> manifest;
  for (std::string& rel : list_tree("data"))
    if (auto t = mtime(rel)) manifest.emplace(std::move(rel), *t);
  return manifest;
}

// ---- FsBacked ----

std::shared_ptr<FsBacked> FsBacked::from_script_path(const fs::path& script) {
  // Trailing separators name the same file; drop them so the last component is the file.
  fs::path::string_type text = script.native();
  while (text.size() > 1 && (text.back() == '/' || text.back() == fs::path::preferred_separator)) text.pop_back();
  const fs::path path(text);

  fs::path root;
  // An empty path or a bare separator names no file, so the root becomes the current directory.
  // Otherwise "games/pong/main.lua/" gives root "games/pong", and plain "main.lua" gives an empty
  // root.
  if (text.empty() || path == "/" || (text.size() == 1 && text[0] == fs::path::preferred_separator)) root = ".";
  else root = path.parent_path();

  std::optional<std::string> file;
  const std::string name = path.filename().string();
  // Without a usable file name script_file_ stays empty; script_name then answers a placeholder
  // and read_script answers none.
  if (!name.empty() && name != "." && name != ".." && name != "/" && utf8::valid(name)) file = name;
  return std::shared_ptr<FsBacked>(new FsBacked(std::move(root), std::move(file)));
}

std::string FsBacked::script_name() const {
  if (!script_file_) return "<no script>";
  // The lossy text is for display; read_script joins the path itself and does not go through this
  // string.
  return utf8::lossy((root_ / *script_file_).string());
}

std::optional<Bytes> FsBacked::read_script() const {
  if (!script_file_) return std::nullopt;
  return vfs::read_whole(root_ / *script_file_);
}

FsBacked::FsBacked(fs::path root, std::optional<std::string> script_file)
    : root_(std::move(root)), script_file_(std::move(script_file)) {}

// Defined here, where lua_time.hpp is included, because destroying the owned LuaTime needs its
// complete type.
FsBacked::~FsBacked() = default;

MTime FsBacked::freshest_lua_mtime() const {
  // Created on the first call, so a project that never asks for this time opens no directory
  // watch. Later calls reuse the same object.
  if (!lua_time_) lua_time_ = std::make_unique<LuaTime>(root_, dir_watch::open());
  return lua_time_->newest();
}

std::optional<std::string> FsBacked::project_name_hint() const {
  if (script_file_) {
    // games/pong.lua is hinted as "pong". The stem "main" says nothing about the game, so
    // games/pong/main.lua takes "pong" from its folder below.
    const std::string stem = vfs::split_name(*script_file_).stem;
    if (stem != "main") return stem;
  }
  const auto has_name = [](const fs::path& p) {
    const std::string last = p.filename().string();
    return !last.empty() && last != "." && last != "..";
  };
  // A root such as "." is named by the folder it stands for, so a game started
  // from inside its folder has the same name, id and save file as one started
  // from outside.
  fs::path named = root_;
  if (!has_name(named)) {
    std::error_code ec;
    named = fs::canonical(named.empty() ? fs::path(".") : named, ec);
    // Even the resolved path can lack a name, as the file system root does; there is no hint then.
    if (ec || !has_name(named)) return std::nullopt;
  }
  const std::string last = named.filename().string();
  if (!utf8::valid(last)) return std::nullopt;
  return last;
}

std::vector<VirtualFs::Listed> FsBacked::list(std::string_view dir) const {
  std::vector<Listed> out;
  // A directory that cannot be listed holds nothing the game can use.
  std::error_code ec;
  for (auto& item : disk::list_dir(root_ / dir, ec)) {
    std::string rel = std::string(dir) + "/" + item.full.filename().string();
    out.push_back({std::move(item.parts), std::move(rel)});
  }
  return out;
}

std::vector<std::string> FsBacked::list_tree(std::string_view dir) const {
  std::vector<std::pair<std::string, fs::path>> found;
  std::error_code ec;  // an unreadable folder holds nothing the game can use
  vfs::for_each_file_below(root_, dir, found, ec);
  std::vector<std::string> out;
  out.reserve(found.size());
  for (auto& [rel, full] : found) out.push_back(std::move(rel));
  return out;
}

// The path is joined as given, and an absolute one would replace root_ altogether. The layout
// methods therefore check names from outside before calling read or mtime.
std::optional<Bytes> FsBacked::read(std::string_view rel) const { return vfs::read_whole(root_ / rel); }

MTime FsBacked::mtime(std::string_view rel) const { return vfs::mtime_of(root_ / rel); }

std::string FsBacked::chunk_name(std::string_view rel) const { return utf8::lossy((root_ / rel).string()); }

// ---- BundleBacked ----

BundleBacked::BundleBacked(std::shared_ptr<const bundle::Bundle> bundle) : bundle_(std::move(bundle)) {}

std::vector<VirtualFs::Listed> BundleBacked::list(std::string_view dir) const {
  std::vector<Listed> out;
  // A missing bundle behaves as an empty project: nothing is listed and nothing can be read.
  if (!bundle_) return out;
  const std::string prefix = std::string(dir) + "/";
  const auto& entries = bundle_->entries();
  // The entries are ordered by path, so those under one folder are neighbours: lower_bound jumps
  // to the first and the loop stops at the first path without the prefix. The slash in the prefix
  // keeps "music2/a.ogg" out of "music".
  for (auto it = entries.lower_bound(prefix); it != entries.end() && it->first.starts_with(prefix); ++it)
    out.push_back({vfs::split_name(it->first.substr(prefix.size())), it->first});
  return out;
}

std::vector<std::string> BundleBacked::list_tree(std::string_view dir) const {
  std::vector<std::string> out;
  // The prefix scan in list already reaches every depth, so the tree is the same listing reduced
  // to its paths.
  for (auto& item : list(dir)) out.push_back(std::move(item.rel));
  return out;
}

std::optional<Bytes> BundleBacked::read(std::string_view rel) const {
  if (!bundle_) return std::nullopt;
  // Hands out a copy of the bytes, so a caller may change or move them while the shared bundle
  // stays as it is.
  if (const std::string* bytes = bundle_->find(rel)) return *bytes;
  return std::nullopt;
}

}  // namespace vfs

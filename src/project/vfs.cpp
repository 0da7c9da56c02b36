// The two views of a game's files and the path rules they share. Every
// operation answers none/empty on error: callers decide what is missing.
#include "project/vfs.hpp"

#include <system_error>

#include "project/bundle.hpp"
#include "base/disk.hpp"
#include "base/utf8.hpp"

namespace vfs {

namespace fs = std::filesystem;

std::optional<std::string> music_extension(std::string_view extension) {
  const std::string lower = utf8::ascii_lower(extension);
  for (const char* known : {"ogg", "mp3", "wav", "flac"})
    if (lower == known) return lower;
  return std::nullopt;
}

bool safe_rel_path(std::string_view path) {
  if (path.empty() || path.find('\\') != std::string_view::npos || path.front() == '/') return false;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::optional<std::vector<std::string>> module_candidates(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return std::nullopt;
  std::string p(name);
  for (char& c : p)
    if (c == '.') c = '/';
  if (!safe_rel_path(p)) return std::nullopt;
  return std::vector<std::string>{p + ".lua", p + "/init.lua"};
}

bool is_meta_chunk(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 256);
  if (!utf8::valid(head)) return false;
  size_t start = 0;
  while (start <= head.size()) {
    const size_t nl = head.find('\n', start);
    std::string_view line = head.substr(start, nl == std::string_view::npos ? head.npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = utf8::trim_start(line);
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

// A directory that cannot be listed holds nothing the game can use.
std::vector<disk::DirItem> list_dir(const fs::path& dir) {
  std::error_code ec;
  return disk::list_dir(dir, ec);
}

MTime mtime_of(const fs::path& path) {
  std::error_code ec;
  const auto t = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return t;
}

// The depth-first walk shared by for_each_lua_file and freshest_lua_mtime.
template <class Visit>
void walk_lua_files(const fs::path& root, Visit&& visit) {
  std::vector<std::pair<fs::path, std::string>> stack{{root, ""}};
  while (!stack.empty()) {
    auto [dir, prefix] = std::move(stack.back());
    stack.pop_back();
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const std::string name = it->path().filename().string();
      if (!utf8::valid(name) || name.starts_with('.')) continue;
      std::error_code type_ec;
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

// ---- FsBacked ----

using vfs::Bytes;
using vfs::MTime;

std::shared_ptr<FsBacked> FsBacked::from_script_path(const fs::path& script) {
  // Trailing separators name the same file; drop them so the last component is the file.
  fs::path::string_type text = script.native();
  while (text.size() > 1 && (text.back() == '/' || text.back() == fs::path::preferred_separator)) text.pop_back();
  const fs::path path(text);

  fs::path root;
  if (text.empty() || path == "/" || (text.size() == 1 && text[0] == fs::path::preferred_separator)) root = ".";
  else root = path.parent_path();

  std::optional<std::string> file;
  const std::string name = path.filename().string();
  if (!name.empty() && name != "." && name != ".." && name != "/" && utf8::valid(name)) file = name;
  return std::shared_ptr<FsBacked>(new FsBacked(std::move(root), std::move(file)));
}

std::string FsBacked::script_name() const {
  if (!script_file_) return "<no script>";
  return utf8::lossy((root_ / *script_file_).string());
}

std::optional<Bytes> FsBacked::read_script() const {
  if (!script_file_) return std::nullopt;
  return vfs::read_whole(root_ / *script_file_);
}

std::optional<Bytes> FsBacked::read_sprites() const { return vfs::read_whole(root_ / "sprites.png"); }

MTime FsBacked::sprites_mtime() const { return vfs::mtime_of(root_ / "sprites.png"); }

std::vector<std::string> FsBacked::sfx_stems() const {
  std::vector<std::string> stems;
  for (auto& item : vfs::list_dir(root_ / "sfx"))
    if (item.parts.extension == "wav") stems.push_back(std::move(item.parts.stem));
  return stems;
}

std::optional<Bytes> FsBacked::read_sfx(std::string_view stem) const {
  // Stems come from the listings; a name that would leave sfx/ is refused all the same.
  const std::string rel = "sfx/" + std::string(stem) + ".wav";
  if (!vfs::safe_rel_path(rel)) return std::nullopt;
  return vfs::read_whole(root_ / rel);
}

std::map<std::string, fs::file_time_type> FsBacked::sfx_manifest() const {
  std::map<std::string, fs::file_time_type> manifest;
  for (auto& item : vfs::list_dir(root_ / "sfx")) {
    if (item.parts.extension != "wav") continue;
    if (auto t = vfs::mtime_of(item.full)) manifest[item.parts.stem] = *t;
  }
  return manifest;
}

std::vector<vfs::MusicEntry> FsBacked::music_entries() const {
  std::vector<vfs::MusicEntry> entries;
  for (auto& item : vfs::list_dir(root_ / "music")) {
    if (!item.parts.extension) continue;
    if (auto ext = vfs::music_extension(*item.parts.extension)) entries.push_back({std::move(item.parts.stem), *ext});
  }
  return entries;
}

std::optional<Bytes> FsBacked::read_music(std::string_view stem, std::string_view extension) const {
  const std::string rel = "music/" + std::string(stem) + "." + std::string(extension);
  if (!vfs::safe_rel_path(rel)) return std::nullopt;
  const fs::path dir = root_ / "music";
  if (auto bytes = vfs::read_whole(root_ / rel)) return bytes;
  // music_entries lowers the extension, so Theme.OGG is listed as (Theme, ogg):
  // find the file it came from on a case-sensitive file system.
  const auto wanted = vfs::music_extension(extension);
  if (!wanted) return std::nullopt;
  for (const auto& item : vfs::list_dir(dir)) {
    if (item.parts.stem != stem || !item.parts.extension) continue;
    if (vfs::music_extension(*item.parts.extension) != wanted) continue;
    if (auto bytes = vfs::read_whole(item.full)) return bytes;
  }
  return std::nullopt;
}

std::map<std::string, fs::file_time_type> FsBacked::music_manifest() const {
  std::map<std::string, fs::file_time_type> manifest;
  for (auto& item : vfs::list_dir(root_ / "music")) {
    if (!item.parts.extension || !vfs::music_extension(*item.parts.extension)) continue;
    if (auto t = vfs::mtime_of(item.full)) manifest[item.parts.stem] = *t;
  }
  return manifest;
}

std::optional<vfs::ModuleSource> FsBacked::read_module(std::string_view name) const {
  const auto candidates = vfs::module_candidates(name);
  if (!candidates) return std::nullopt;
  for (const auto& candidate : *candidates) {
    const fs::path path = root_ / candidate;
    auto bytes = vfs::read_whole(path);
    if (!bytes) continue;
    // An editor stub shadows the game's module on purpose: never load it.
    if (vfs::is_meta_chunk(*bytes)) return std::nullopt;
    return vfs::ModuleSource{std::move(*bytes), utf8::lossy(path.string())};
  }
  return std::nullopt;
}

MTime FsBacked::module_mtime(std::string_view name) const {
  const auto candidates = vfs::module_candidates(name);
  if (!candidates) return std::nullopt;
  for (const auto& candidate : *candidates)
    if (auto t = vfs::mtime_of(root_ / candidate)) return t;
  return std::nullopt;
}

std::optional<Bytes> FsBacked::read_file(std::string_view rel) const {
  if (!vfs::safe_rel_path(rel)) return std::nullopt;
  return vfs::read_whole(root_ / rel);
}

MTime FsBacked::file_mtime(std::string_view rel) const {
  if (!vfs::safe_rel_path(rel)) return std::nullopt;
  return vfs::mtime_of(root_ / rel);
}

MTime FsBacked::freshest_lua_mtime() const {
  MTime newest;
  vfs::walk_lua_files(root_, [&](const std::string& rel, const fs::path& full) {
    if (rel == "meta/pomki.lua") return;
    const MTime t = vfs::mtime_of(full);
    if (t && (!newest || *t > *newest)) newest = t;
  });
  return newest;
}

std::optional<std::string> FsBacked::project_name_hint() const {
  if (script_file_) {
    const std::string stem = vfs::split_name(*script_file_).stem;
    if (stem != "main") return stem;
  }
  const std::string last = root_.filename().string();
  if (last.empty() || last == "." || last == ".." || !utf8::valid(last)) return std::nullopt;
  return last;
}

// ---- BundleBacked ----

BundleBacked::BundleBacked(std::shared_ptr<const bundle::Bundle> bundle) : bundle_(std::move(bundle)) {}

std::optional<Bytes> BundleBacked::entry(std::string_view name) const {
  if (!bundle_) return std::nullopt;
  if (const std::string* bytes = bundle_->find(name)) return *bytes;
  return std::nullopt;
}

std::optional<Bytes> BundleBacked::read_script() const { return entry("main.lua"); }

std::optional<Bytes> BundleBacked::read_sprites() const { return entry("sprites.png"); }

std::vector<std::string> BundleBacked::sfx_stems() const {
  std::vector<std::string> stems;
  if (!bundle_) return stems;
  constexpr std::string_view prefix = "sfx/", suffix = ".wav";
  for (const auto& [name, bytes] : bundle_->entries()) {
    if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) continue;
    stems.push_back(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
  }
  return stems;
}

std::optional<Bytes> BundleBacked::read_sfx(std::string_view stem) const {
  const std::string rel = "sfx/" + std::string(stem) + ".wav";
  if (!vfs::safe_rel_path(rel)) return std::nullopt;
  return entry(rel);
}

std::vector<vfs::MusicEntry> BundleBacked::music_entries() const {
  std::vector<vfs::MusicEntry> out;
  if (!bundle_) return out;
  constexpr std::string_view prefix = "music/";
  for (const auto& [name, bytes] : bundle_->entries()) {
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    const size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == rest.size()) continue;
    if (auto ext = vfs::music_extension(rest.substr(dot + 1))) out.push_back({std::string(rest.substr(0, dot)), *ext});
  }
  return out;
}

std::optional<Bytes> BundleBacked::read_music(std::string_view stem, std::string_view extension) const {
  const std::string base = "music/" + std::string(stem) + ".";
  if (!vfs::safe_rel_path(base + std::string(extension))) return std::nullopt;
  if (auto bytes = entry(base + std::string(extension))) return bytes;
  // Entries keep the file's own case (music/Theme.OGG) while listings lower it.
  const auto wanted = vfs::music_extension(extension);
  if (!wanted || !bundle_) return std::nullopt;
  for (auto it = bundle_->entries().lower_bound(base); it != bundle_->entries().end(); ++it) {
    if (!it->first.starts_with(base)) break;
    if (vfs::music_extension(std::string_view(it->first).substr(base.size())) == wanted) return it->second;
  }
  return std::nullopt;
}

std::optional<vfs::ModuleSource> BundleBacked::read_module(std::string_view name) const {
  const auto candidates = vfs::module_candidates(name);
  if (!candidates) return std::nullopt;
  for (const auto& candidate : *candidates)
    if (auto bytes = entry(candidate)) return vfs::ModuleSource{std::move(*bytes), candidate};
  return std::nullopt;
}

std::optional<Bytes> BundleBacked::read_file(std::string_view rel) const {
  if (!vfs::safe_rel_path(rel)) return std::nullopt;
  return entry(rel);
}

}  // namespace vfs

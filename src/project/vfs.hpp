// One read-only view of a game's files: a project directory or a loaded bundle.
// Nothing here fails or prints; every read answers none on any error.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/disk.hpp"

namespace bundle {
class Bundle;
}
namespace dir_watch {
class Watcher;
}

namespace vfs {

using Bytes = std::string;
using MTime = std::optional<std::filesystem::file_time_type>;

struct ModuleSource {
  Bytes bytes;
  std::string chunk_name;
};

// A map file as read: its bytes, and its path in the project ("maps/level1.tmj").
struct MapSource {
  Bytes bytes;
  std::string rel;
};

struct MusicEntry {
  std::string stem;
  std::string extension;  // lower case: ogg, mp3, wav or flac

  bool operator==(const MusicEntry&) const = default;
};

// Path rules shared by the layout and the bundle builder.
bool safe_rel_path(std::string_view path);
std::optional<std::vector<std::string>> module_candidates(std::string_view name);
bool is_meta_chunk(std::string_view bytes);
// Appends (relative path with "/", full path) for every .lua file below root.
void for_each_lua_file(const std::filesystem::path& root,
                       std::vector<std::pair<std::string, std::filesystem::path>>& out);

// Appends ("dir/..." with "/", full path) for every regular file below
// root/dir at any depth, in no set order: names starting with "." (and what
// lies below them), names that are not valid UTF-8 and paths the rules refuse
// are left out. ec is set when root/dir exists but cannot be listed; a missing
// folder lists nothing and is no error.
void for_each_file_below(const std::filesystem::path& root, std::string_view dir,
                         std::vector<std::pair<std::string, std::filesystem::path>>& out, std::error_code& ec);

// The newest modification time of the .lua files for_each_lua_file finds below
// root, meta/pomki.lua left out; none when there is none. Live reload asks it
// every frame, so it allocates nothing per file and makes at most one stat
// call per entry.
// With `watch`, each directory is watched before its listing is read, so a
// change after that is reported and one before is in the listing.
struct WalkWatch {
  dir_watch::Watcher& watcher;
  // Ends false when a directory could not be watched or a counted file is a
  // link, whose target's changes nothing reports.
  bool covered = true;
};
MTime newest_lua_mtime(const std::filesystem::path& root, WalkWatch* watch = nullptr);
// Whether a change to the entry `name` of a directory the walk lists can move
// newest_lua_mtime; the watched directory's own changes (an empty name) can.
bool moves_lua_mtime(std::string_view name, bool is_dir);

// Whether `name` may name a map: the stem of a file directly in maps/ (no
// "/", backslash, "." or ".." part, not empty).
bool map_name_ok(std::string_view name);

// One of ogg, mp3, wav, flac after ASCII lower-casing; answers the lowered text.
std::optional<std::string> music_extension(std::string_view extension);

// The project layout over a backing: which files are sprites, sounds, music
// tracks and modules, and which paths may be read at all, is decided here once;
// a backing only lists, reads and dates names.
class VirtualFs {
 public:
  virtual ~VirtualFs() = default;

  // What the backing itself is: its entry script, reloading and identity.
  virtual std::string script_name() const = 0;
  virtual std::optional<vfs::Bytes> read_script() const = 0;
  virtual vfs::MTime freshest_lua_mtime() const = 0;
  virtual bool supports_reload() const = 0;
  virtual std::optional<std::string> project_name_hint() const = 0;
  virtual std::shared_ptr<const bundle::Bundle> as_bundle() const = 0;

  // The layout, the same for every backing.
  std::optional<vfs::Bytes> read_sprites() const;
  vfs::MTime sprites_mtime() const;
  std::vector<std::string> sfx_stems() const;
  std::optional<vfs::Bytes> read_sfx(std::string_view stem) const;
  std::map<std::string, std::filesystem::file_time_type> sfx_manifest() const;
  std::vector<vfs::MusicEntry> music_entries() const;
  std::optional<vfs::Bytes> read_music(std::string_view stem, std::string_view extension) const;
  std::map<std::string, std::filesystem::file_time_type> music_manifest() const;
  // Maps: maps/NAME.tmj, or maps/NAME.json when there is no .tmj of that name.
  // The names in ascending order, each once.
  std::vector<std::string> map_names() const;
  std::optional<vfs::MapSource> read_map(std::string_view name) const;
  std::map<std::string, std::filesystem::file_time_type> map_manifest() const;
  std::optional<vfs::ModuleSource> read_module(std::string_view name) const;
  vfs::MTime module_mtime(std::string_view name) const;
  std::optional<vfs::Bytes> read_file(std::string_view rel) const;
  vfs::MTime file_mtime(std::string_view rel) const;
  // The game's data files: "data/..." paths at any depth, in ascending byte
  // order, and their times (none from a bundle).
  std::vector<std::string> data_paths() const;
  std::map<std::string, std::filesystem::file_time_type> data_manifest() const;

 protected:
  // A listed name: its path below the listed directory split as the layout
  // means a name, and the relative path to read or date it by.
  struct Listed {
    disk::NameParts parts;
    std::string rel;
  };

  // The primitives. `rel` is a relative path with "/", already checked by the
  // rules or one of the layout's fixed names; every failure answers none/empty.
  // The names the backing holds below `dir` ("sfx", "music", "maps"), in its own order.
  virtual std::vector<Listed> list(std::string_view dir) const = 0;
  // The relative paths of every file below `dir` at any depth, in any order.
  virtual std::vector<std::string> list_tree(std::string_view dir) const = 0;
  virtual std::optional<vfs::Bytes> read(std::string_view rel) const = 0;
  virtual vfs::MTime mtime(std::string_view rel) const = 0;
  // How error messages name a module's chunk.
  virtual std::string chunk_name(std::string_view rel) const = 0;
  // The lowered music type of an extension; a backing feeding decoders the
  // layout does not list may know more.
  virtual std::optional<std::string> music_type(std::string_view extension) const;
};

// The session, the module loader and the asset libraries share one instance.
using VfsHandle = std::shared_ptr<const VirtualFs>;

class LuaTime;

// A project directory on disk; the root is the entry script's parent directory.
// A listing holds the UTF-8 names directly inside the directory.
class FsBacked final : public VirtualFs {
 public:
  static std::shared_ptr<FsBacked> from_script_path(const std::filesystem::path& script);
  ~FsBacked() override;

  const std::filesystem::path& root() const { return root_; }

  std::string script_name() const override;
  std::optional<vfs::Bytes> read_script() const override;
  vfs::MTime freshest_lua_mtime() const override;
  bool supports_reload() const override { return true; }
  std::optional<std::string> project_name_hint() const override;
  std::shared_ptr<const bundle::Bundle> as_bundle() const override { return nullptr; }

 private:
  FsBacked(std::filesystem::path root, std::optional<std::string> script_file);

  std::vector<Listed> list(std::string_view dir) const override;
  std::vector<std::string> list_tree(std::string_view dir) const override;
  std::optional<vfs::Bytes> read(std::string_view rel) const override;
  vfs::MTime mtime(std::string_view rel) const override;
  std::string chunk_name(std::string_view rel) const override;

  std::filesystem::path root_;
  std::optional<std::string> script_file_;  // none: missing or not valid UTF-8
  // Made at the first ask: only live reload asks, every frame.
  mutable std::unique_ptr<LuaTime> lua_time_;
};

// A loaded bundle: answers from memory, reports no times and no reload. Its
// names are flat, so a listing holds every entry below the directory.
class BundleBacked final : public VirtualFs {
 public:
  explicit BundleBacked(std::shared_ptr<const bundle::Bundle> bundle);

  std::string script_name() const override { return "main.lua"; }
  std::optional<vfs::Bytes> read_script() const override { return read("main.lua"); }
  vfs::MTime freshest_lua_mtime() const override { return std::nullopt; }
  bool supports_reload() const override { return false; }
  std::optional<std::string> project_name_hint() const override { return std::nullopt; }
  std::shared_ptr<const bundle::Bundle> as_bundle() const override { return bundle_; }

 private:
  std::vector<Listed> list(std::string_view dir) const override;
  std::vector<std::string> list_tree(std::string_view dir) const override;
  std::optional<vfs::Bytes> read(std::string_view rel) const override;
  vfs::MTime mtime(std::string_view) const override { return std::nullopt; }
  std::string chunk_name(std::string_view rel) const override { return std::string(rel); }

  std::shared_ptr<const bundle::Bundle> bundle_;
};

}  // namespace vfs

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

namespace bundle {
class Bundle;
}

namespace vfs {

using Bytes = std::string;
using MTime = std::optional<std::filesystem::file_time_type>;

struct ModuleSource {
  Bytes bytes;
  std::string chunk_name;
};

struct MusicEntry {
  std::string stem;
  std::string extension;  // lower case: ogg, mp3, wav or flac

  bool operator==(const MusicEntry&) const = default;
};

// Path rules shared by both implementations and the bundle builder.
bool safe_rel_path(std::string_view path);
std::optional<std::vector<std::string>> module_candidates(std::string_view name);
bool is_meta_chunk(std::string_view bytes);
// Appends (relative path with "/", full path) for every .lua file below root.
void for_each_lua_file(const std::filesystem::path& root,
                       std::vector<std::pair<std::string, std::filesystem::path>>& out);

// The newest modification time of the .lua files for_each_lua_file finds below
// root, meta/pomki.lua left out; none when there is none. Live reload asks it
// every frame, so it allocates nothing per file and makes at most one stat
// call per entry.
MTime newest_lua_mtime(const std::filesystem::path& root);

// One of ogg, mp3, wav, flac after ASCII lower-casing; answers the lowered text.
std::optional<std::string> music_extension(std::string_view extension);

class VirtualFs {
 public:
  virtual ~VirtualFs() = default;

  virtual std::string script_name() const = 0;
  virtual std::optional<vfs::Bytes> read_script() const = 0;
  virtual std::optional<vfs::Bytes> read_sprites() const = 0;
  virtual vfs::MTime sprites_mtime() const = 0;
  virtual std::vector<std::string> sfx_stems() const = 0;
  virtual std::optional<vfs::Bytes> read_sfx(std::string_view stem) const = 0;
  virtual std::map<std::string, std::filesystem::file_time_type> sfx_manifest() const = 0;
  virtual std::vector<vfs::MusicEntry> music_entries() const = 0;
  virtual std::optional<vfs::Bytes> read_music(std::string_view stem, std::string_view extension) const = 0;
  virtual std::map<std::string, std::filesystem::file_time_type> music_manifest() const = 0;
  virtual std::optional<vfs::ModuleSource> read_module(std::string_view name) const = 0;
  virtual vfs::MTime module_mtime(std::string_view name) const = 0;
  virtual std::optional<vfs::Bytes> read_file(std::string_view rel) const = 0;
  virtual vfs::MTime file_mtime(std::string_view rel) const = 0;
  virtual vfs::MTime freshest_lua_mtime() const = 0;
  virtual bool supports_reload() const = 0;
  virtual std::optional<std::string> project_name_hint() const = 0;
  virtual std::shared_ptr<const bundle::Bundle> as_bundle() const = 0;
};

// The session, the module loader and the asset libraries share one instance.
using VfsHandle = std::shared_ptr<const VirtualFs>;

// A project directory on disk; the root is the entry script's parent directory.
class FsBacked final : public VirtualFs {
 public:
  static std::shared_ptr<FsBacked> from_script_path(const std::filesystem::path& script);

  const std::filesystem::path& root() const { return root_; }

  std::string script_name() const override;
  std::optional<vfs::Bytes> read_script() const override;
  std::optional<vfs::Bytes> read_sprites() const override;
  vfs::MTime sprites_mtime() const override;
  std::vector<std::string> sfx_stems() const override;
  std::optional<vfs::Bytes> read_sfx(std::string_view stem) const override;
  std::map<std::string, std::filesystem::file_time_type> sfx_manifest() const override;
  std::vector<vfs::MusicEntry> music_entries() const override;
  std::optional<vfs::Bytes> read_music(std::string_view stem, std::string_view extension) const override;
  std::map<std::string, std::filesystem::file_time_type> music_manifest() const override;
  std::optional<vfs::ModuleSource> read_module(std::string_view name) const override;
  vfs::MTime module_mtime(std::string_view name) const override;
  std::optional<vfs::Bytes> read_file(std::string_view rel) const override;
  vfs::MTime file_mtime(std::string_view rel) const override;
  vfs::MTime freshest_lua_mtime() const override;
  bool supports_reload() const override { return true; }
  std::optional<std::string> project_name_hint() const override;
  std::shared_ptr<const bundle::Bundle> as_bundle() const override { return nullptr; }

 private:
  FsBacked(std::filesystem::path root, std::optional<std::string> script_file)
      : root_(std::move(root)), script_file_(std::move(script_file)) {}

  std::filesystem::path root_;
  std::optional<std::string> script_file_;  // none: missing or not valid UTF-8
};

// A loaded bundle: answers from memory, reports no times and no reload.
class BundleBacked final : public VirtualFs {
 public:
  explicit BundleBacked(std::shared_ptr<const bundle::Bundle> bundle);

  std::string script_name() const override { return "main.lua"; }
  std::optional<vfs::Bytes> read_script() const override;
  std::optional<vfs::Bytes> read_sprites() const override;
  vfs::MTime sprites_mtime() const override { return std::nullopt; }
  std::vector<std::string> sfx_stems() const override;
  std::optional<vfs::Bytes> read_sfx(std::string_view stem) const override;
  std::map<std::string, std::filesystem::file_time_type> sfx_manifest() const override { return {}; }
  std::vector<vfs::MusicEntry> music_entries() const override;
  std::optional<vfs::Bytes> read_music(std::string_view stem, std::string_view extension) const override;
  std::map<std::string, std::filesystem::file_time_type> music_manifest() const override { return {}; }
  std::optional<vfs::ModuleSource> read_module(std::string_view name) const override;
  vfs::MTime module_mtime(std::string_view) const override { return std::nullopt; }
  std::optional<vfs::Bytes> read_file(std::string_view rel) const override;
  vfs::MTime file_mtime(std::string_view) const override { return std::nullopt; }
  vfs::MTime freshest_lua_mtime() const override { return std::nullopt; }
  bool supports_reload() const override { return false; }
  std::optional<std::string> project_name_hint() const override { return std::nullopt; }
  std::shared_ptr<const bundle::Bundle> as_bundle() const override { return bundle_; }

 private:
  std::optional<vfs::Bytes> entry(std::string_view name) const;

  std::shared_ptr<const bundle::Bundle> bundle_;
};

}  // namespace vfs

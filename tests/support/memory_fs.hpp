// A project directory held in memory: files by relative path, answered the
// way FsBacked answers for a directory with those files. Header-only so the
// benchmarks can use it without the test libraries.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "project/vfs.hpp"

namespace testing_support {

class MemoryFs final : public vfs::VirtualFs {
 public:
  using Time = std::filesystem::file_time_type;

  // Contents by relative path with "/"; none: listed but unreadable, as a file
  // without read permission.
  std::map<std::string, std::optional<vfs::Bytes>> files;
  // Modification times; a file without one reports the clock's epoch.
  std::map<std::string, Time> times;
  // Lower-case music extensions listed besides vfs::music_extension's, so the
  // music library's other decoders can be fed.
  std::set<std::string> extra_music_extensions;
  // Modules handed out by read_module, to tell a cached require from a fresh one.
  mutable int module_reads = 0;

  // Gives the file a time later than every other, as saving it now would.
  void touch(const std::string& path) {
    Time latest{};
    for (const auto& [p, t] : times) latest = std::max(latest, t);
    times[path] = latest + std::chrono::seconds(1);
  }
  // Writes the file and touches it.
  void save(const std::string& path, std::optional<vfs::Bytes> bytes) {
    files[path] = std::move(bytes);
    touch(path);
  }

  // The entry script is always main.lua here, which gives no project name hint.
  std::string script_name() const override { return "main.lua"; }
  std::optional<vfs::Bytes> read_script() const override { return read_file("main.lua"); }
  std::optional<vfs::Bytes> read_sprites() const override { return read("sprites.png"); }
  vfs::MTime sprites_mtime() const override { return mtime("sprites.png"); }

  std::vector<std::string> sfx_stems() const override {
    std::vector<std::string> stems;
    for (const auto& [stem, ext, path] : listing("sfx/"))
      if (ext == "wav") stems.push_back(stem);
    return stems;
  }
  std::optional<vfs::Bytes> read_sfx(std::string_view stem) const override {
    const std::string rel = "sfx/" + std::string(stem) + ".wav";
    if (!vfs::safe_rel_path(rel)) return std::nullopt;
    return read(rel);
  }
  std::map<std::string, Time> sfx_manifest() const override {
    std::map<std::string, Time> manifest;
    for (const auto& [stem, ext, path] : listing("sfx/"))
      if (ext == "wav") manifest[stem] = *mtime(path);
    return manifest;
  }

  std::vector<vfs::MusicEntry> music_entries() const override {
    std::vector<vfs::MusicEntry> entries;
    for (const auto& [stem, ext, path] : listing("music/"))
      if (auto known = music_type(ext)) entries.push_back({stem, *known});
    return entries;
  }
  std::optional<vfs::Bytes> read_music(std::string_view stem, std::string_view extension) const override {
    const std::string rel = "music/" + std::string(stem) + "." + std::string(extension);
    if (!vfs::safe_rel_path(rel)) return std::nullopt;
    if (auto bytes = read(rel)) return bytes;
    // Listed extensions are lowered: Theme.OGG is listed as (Theme, ogg).
    for (const auto& [s, ext, path] : listing("music/"))
      if (s == stem && music_type(ext) == extension)
        if (auto bytes = read(path)) return bytes;
    return std::nullopt;
  }
  std::map<std::string, Time> music_manifest() const override {
    std::map<std::string, Time> manifest;
    for (const auto& [stem, ext, path] : listing("music/"))
      if (music_type(ext)) manifest[stem] = *mtime(path);
    return manifest;
  }

  std::optional<vfs::ModuleSource> read_module(std::string_view name) const override {
    const auto candidates = vfs::module_candidates(name);
    if (!candidates) return std::nullopt;
    for (const std::string& candidate : *candidates) {
      auto bytes = read(candidate);
      if (!bytes) continue;
      if (vfs::is_meta_chunk(*bytes)) return std::nullopt;
      ++module_reads;
      return vfs::ModuleSource{std::move(*bytes), candidate};
    }
    return std::nullopt;
  }
  vfs::MTime module_mtime(std::string_view name) const override {
    const auto candidates = vfs::module_candidates(name);
    if (!candidates) return std::nullopt;
    for (const std::string& candidate : *candidates)
      if (auto t = mtime(candidate)) return t;
    return std::nullopt;
  }

  std::optional<vfs::Bytes> read_file(std::string_view rel) const override {
    if (!vfs::safe_rel_path(rel)) return std::nullopt;
    return read(rel);
  }
  vfs::MTime file_mtime(std::string_view rel) const override {
    if (!vfs::safe_rel_path(rel)) return std::nullopt;
    return mtime(rel);
  }
  // Nothing run over this view reloads scripts, so it offers no reload.
  vfs::MTime freshest_lua_mtime() const override { return std::nullopt; }
  bool supports_reload() const override { return false; }
  std::optional<std::string> project_name_hint() const override { return std::nullopt; }
  std::shared_ptr<const bundle::Bundle> as_bundle() const override { return nullptr; }

 private:
  struct Listed {
    std::string stem;
    std::string extension;  // as written; empty when the name has none
    std::string path;
  };

  // The files directly inside dir ("sfx/", "music/"), split as the layout
  // means a name: the extension follows the last dot unless it starts the name.
  std::vector<Listed> listing(std::string_view dir) const {
    std::vector<Listed> out;
    for (const auto& [path, bytes] : files) {
      if (!path.starts_with(dir)) continue;
      const std::string name = path.substr(dir.size());
      if (name.empty() || name.find('/') != std::string::npos || !utf8::valid(name)) continue;
      const size_t dot = name.rfind('.');
      if (dot == std::string::npos || dot == 0) out.push_back({name, "", path});
      else out.push_back({name.substr(0, dot), name.substr(dot + 1), path});
    }
    return out;
  }

  std::optional<std::string> music_type(const std::string& extension) const {
    if (extension.empty()) return std::nullopt;
    if (extra_music_extensions.count(extension)) return extension;
    return vfs::music_extension(extension);
  }

  std::optional<vfs::Bytes> read(std::string_view path) const {
    auto it = files.find(std::string(path));
    if (it == files.end()) return std::nullopt;
    return it->second;
  }

  vfs::MTime mtime(std::string_view path) const {
    if (!files.count(std::string(path))) return std::nullopt;
    auto it = times.find(std::string(path));
    return it == times.end() ? Time{} : it->second;
  }
};

}  // namespace testing_support

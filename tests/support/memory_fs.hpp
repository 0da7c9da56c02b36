// A project directory held in memory: files by relative path, listed, read and
// dated the way a directory with those files is, so everything above that
// (the layout, the path rules) is the engine's own. Header-only so the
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

#include "base/disk.hpp"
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
  // Lua files read through this view, to tell a cached require from a fresh one.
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
  // Nothing run over this view reloads scripts, so it offers no reload.
  vfs::MTime freshest_lua_mtime() const override { return std::nullopt; }
  bool supports_reload() const override { return false; }
  std::optional<std::string> project_name_hint() const override { return std::nullopt; }
  std::shared_ptr<const bundle::Bundle> as_bundle() const override { return nullptr; }

 private:
  // The files directly inside dir, as a directory lists them.
  std::vector<Listed> list(std::string_view dir) const override {
    std::vector<Listed> out;
    const std::string prefix = std::string(dir) + "/";
    for (const auto& [path, bytes] : files) {
      if (!path.starts_with(prefix)) continue;
      const std::string name = path.substr(prefix.size());
      if (name.empty() || name.find('/') != std::string::npos || !utf8::valid(name)) continue;
      out.push_back({disk::split_name(name), path});
    }
    return out;
  }

  // Every file below dir, as a walk of the folder finds them; dot names left out.
  std::vector<std::string> list_tree(std::string_view dir) const override {
    std::vector<std::string> out;
    const std::string prefix = std::string(dir) + "/";
    for (const auto& [path, bytes] : files)
      if (path.starts_with(prefix) && path.find("/.") == std::string::npos && vfs::safe_rel_path(path))
        out.push_back(path);
    return out;
  }

  std::optional<vfs::Bytes> read(std::string_view path) const override {
    auto it = files.find(std::string(path));
    if (it == files.end()) return std::nullopt;
    if (path.ends_with(".lua")) ++module_reads;
    return it->second;
  }

  vfs::MTime mtime(std::string_view path) const override {
    if (!files.count(std::string(path))) return std::nullopt;
    auto it = times.find(std::string(path));
    return it == times.end() ? Time{} : it->second;
  }

  std::string chunk_name(std::string_view rel) const override { return std::string(rel); }

  std::optional<std::string> music_type(std::string_view extension) const override {
    if (extra_music_extensions.count(std::string(extension))) return std::string(extension);
    return vfs::VirtualFs::music_type(extension);
  }
};

}  // namespace testing_support

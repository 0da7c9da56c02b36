#include "gfx/shader.hpp"

#include <raylib.h>
#include <rlgl.h>

#include <fmt/format.h>

#include "base/msg.hpp"
#include "base/utf8.hpp"

namespace shader {

namespace {

// Sets one uniform on the program; a name the program lacks (or the driver
// optimised away) is ignored.
void set_uniform(const Shader& program, const std::string& name, const ShaderValue& value) {
  const int loc = GetShaderLocation(program, name.c_str());
  if (loc >= 0) SetShaderValue(program, loc, value.v.data(), value.uniform_type());
}

}  // namespace

std::optional<Source> read_with_fallback(const vfs::VirtualFs& fs, std::string_view name, std::string_view ext,
                                         bool es_first) {
  const std::string plain = fmt::format("shaders/{}.{}", name, ext);
  const std::string es = fmt::format("shaders/{}_es.{}", name, ext);
  for (const std::string* path : es_first ? std::array{&es, &plain} : std::array{&plain, &es})
    if (auto bytes = fs.read_file(*path)) return Source{*path, std::move(*bytes)};
  return std::nullopt;
}

std::optional<std::string> utf8_problem(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t n = utf8::sequence(text, pos);
    if (n == 0) return fmt::format("invalid utf-8 sequence at byte {}", pos);
    pos += n;
  }
  return std::nullopt;
}

ShaderManager::Outcome ShaderManager::load(const vfs::VirtualFs& fs, const std::string& name) {
  auto fragment = read_with_fallback(fs, name, "fs");
  if (!fragment) {
    msg::err("shader '{}': no shaders/{}.fs (or _es.fs) found", name, name);
    active_.reset();
    return Outcome::Removed;
  }
  auto vertex = read_with_fallback(fs, name, "vs");
  if (auto bad = utf8_problem(fragment->bytes)) {
    msg::err("shader '{}': fragment source not valid utf-8: {}", name, *bad);
    active_.reset();
    return Outcome::Removed;
  }
  if (vertex)
    if (auto bad = utf8_problem(vertex->bytes)) {
      msg::err("shader '{}': vertex source not valid utf-8: {}", name, *bad);
      active_.reset();
      return Outcome::Removed;
    }

  // raylib prints the driver's compile and link log itself. It answers a
  // failed compile with id 0 and a failed link with its own default shader.
  Shader compiled = LoadShaderFromMemory(vertex ? vertex->bytes.c_str() : nullptr, fragment->bytes.c_str());
  if (compiled.id == 0 || compiled.id == rlGetShaderIdDefault()) {
    msg::err("shader '{}': compile/link failed (see GL log above)", name);
    UnloadShader(compiled);  // frees a failed compile's locations; leaves the default shader alone
    return Outcome::Failed;
  }

  Active next;
  next.name = name;
  next.program = gpu::ShaderProgram(compiled);
  next.fs_path = fragment->path;
  next.fs_mtime = fs.file_mtime(fragment->path);
  if (vertex) {
    next.vs_path = vertex->path;
    next.vs_mtime = fs.file_mtime(vertex->path);
  }
  active_ = std::move(next);  // the previous program is unloaded here
  return Outcome::Loaded;
}

void ShaderManager::apply_pending(const vfs::VirtualFs& fs) {
  auto change = std::exchange(pending_change_, std::nullopt);
  auto uniforms = std::exchange(pending_uniforms_, {});
  if (change && !change->name) {
    active_.reset();
    return;
  }
  if (change) load(fs, *change->name);
  if (!active_) return;
  for (auto& [name, value] : uniforms) {
    set_uniform(active_->program.get(), name, value);
    active_->uniform_cache[name] = value;
  }
}

bool ShaderManager::reload_if_changed(const vfs::VirtualFs& fs) {
  if (!active_) return false;
  const vfs::MTime fs_now = fs.file_mtime(active_->fs_path);
  const vfs::MTime vs_now = active_->vs_path ? fs.file_mtime(*active_->vs_path) : std::nullopt;
  if (fs_now == active_->fs_mtime && vs_now == active_->vs_mtime) return false;

  const std::string name = active_->name;
  auto cache = active_->uniform_cache;
  switch (load(fs, name)) {
    case Outcome::Loaded:
      for (const auto& [uniform, value] : cache) set_uniform(active_->program.get(), uniform, value);
      active_->uniform_cache = std::move(cache);
      return true;
    case Outcome::Removed:
      return true;
    case Outcome::Failed:
      // Take the broken save's times, so it is reported once rather than
      // recompiled and reported every frame until the next save.
      active_->fs_mtime = fs_now;
      active_->vs_mtime = vs_now;
      return false;
  }
  return false;
}

}  // namespace shader

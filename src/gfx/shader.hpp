// The game's post-process shader: one fragment shader (and an optional vertex
// shader) from the project's shaders/ folder, applied when the finished render
// target is drawn into the window. Scripts only queue requests; the session
// carries them out once per frame after _draw, and in development rebuilds the
// shader when its files change, keeping the uniforms last sent.
//
// Owned by the session and shared with gfx.shader_set / gfx.shader_uniform.
// The active program is a GPU resource: the manager must go before the window.
#pragma once

#include <raylib.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gfx/gpu.hpp"
#include "project/vfs.hpp"

namespace shader {

// One uniform value: a float or a vec2, vec3 or vec4 (`size` floats of `v`).
struct ShaderValue {
  int size = 1;
  std::array<float, 4> v{};

  static ShaderValue of(float x) { return {1, {x, 0, 0, 0}}; }
  // raylib's uniform type: SHADER_UNIFORM_FLOAT, VEC2, VEC3 or VEC4.
  int uniform_type() const { return SHADER_UNIFORM_FLOAT + size - 1; }
  bool operator==(const ShaderValue& o) const {
    for (int i = 0; i < size; ++i)
      if (v[i] != o.v[i]) return false;
    return size == o.size;
  }
};

// A shader source found in the project: where, and its bytes.
struct Source {
  std::string path;
  vfs::Bytes bytes;
};

// Builds for a GLSL ES target (the web) keep their sources in the `_es` files.
#ifdef __EMSCRIPTEN__
inline constexpr bool kPreferEs = true;
#else
inline constexpr bool kPreferEs = false;
#endif

// shaders/{name}.{ext}, then shaders/{name}_es.{ext} (the other way round when
// es_first); the first that exists.
std::optional<Source> read_with_fallback(const vfs::VirtualFs& fs, std::string_view name, std::string_view ext,
                                         bool es_first = kPreferEs);

// Empty when the text is UTF-8, else where it stops being so.
std::optional<std::string> utf8_problem(std::string_view text);

class ShaderManager {
 public:
  // Requests, carried out by the next apply_pending; a later request of the
  // same frame replaces an earlier one.
  void request_set(std::string name) { pending_change_ = Change{std::move(name)}; }
  void request_clear() { pending_change_ = Change{std::nullopt}; }
  void queue_uniform(std::string name, ShaderValue value) {
    pending_uniforms_.emplace_back(std::move(name), value);
  }

  // Once per frame after _draw: the pending change, then the queued uniforms
  // on whatever shader is active (lost when none is).
  void apply_pending(const vfs::VirtualFs& fs);

  // Development: rebuilds the active shader when one of its files changed,
  // keeping its uniforms. True when the picture's shader changed (rebuilt, or
  // removed because its file went); a rebuild that fails to compile keeps the
  // previous shader and answers false.
  bool reload_if_changed(const vfs::VirtualFs& fs);

  // The program to draw the window's picture through, or none.
  const Shader* active_shader() const { return active_ ? &active_->program.get() : nullptr; }
  const std::map<std::string, ShaderValue>* uniform_cache() const {
    return active_ ? &active_->uniform_cache : nullptr;
  }

 private:
  struct Change {
    std::optional<std::string> name;  // none: clear
  };
  struct Active {
    std::string name;
    gpu::ShaderProgram program;
    std::string fs_path;
    std::optional<std::string> vs_path;
    vfs::MTime fs_mtime;
    vfs::MTime vs_mtime;
    std::map<std::string, ShaderValue> uniform_cache;
  };
  enum class Outcome { Loaded, Removed, Failed };

  // Compiles the shader by name. Missing or non-UTF-8 sources remove the
  // active shader; a compile or link failure keeps it.
  Outcome load(const vfs::VirtualFs& fs, const std::string& name);

  std::optional<Change> pending_change_;
  std::vector<std::pair<std::string, ShaderValue>> pending_uniforms_;
  std::optional<Active> active_;
};

}  // namespace shader

// Owned GPU resources. Each must be released while the window (the GL
// context) is still open, so their owners are declared after the window.
#pragma once

#include <raylib.h>

#include "base/owned.hpp"

namespace gpu {

struct ReleaseTexture {
  void operator()(Texture2D& t) const { UnloadTexture(t); }
  static bool holds(const Texture2D& t) { return t.id != 0; }
};
struct ReleaseRenderTarget {
  void operator()(RenderTexture2D& t) const { UnloadRenderTexture(t); }
  static bool holds(const RenderTexture2D& t) { return t.id != 0; }
};
struct ReleaseShader {
  void operator()(Shader& s) const { UnloadShader(s); }
  static bool holds(const Shader& s) { return s.id != 0; }
};
struct ReleaseFont {
  void operator()(Font& f) const { UnloadFont(f); }
  static bool holds(const Font& f) { return f.texture.id != 0 || f.glyphs != nullptr; }
};

using Texture = owned::Handle<Texture2D, ReleaseTexture>;
using RenderTarget = owned::Handle<RenderTexture2D, ReleaseRenderTarget>;
using ShaderProgram = owned::Handle<Shader, ReleaseShader>;
using FontAtlas = owned::Handle<Font, ReleaseFont>;

}  // namespace gpu

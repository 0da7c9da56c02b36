// Shaders for the web runtime, which compiles only GLSL ES 1.00 (WebGL 1).
// A desktop shader stage (GLSL 330) without a hand-written `_es` source would
// silently vanish in the browser; the web export translates it with the
// shader tool chain (glslang to SPIR-V, SPIRV-Cross back to GLSL ES) and ships
// the result as its `_es` source, or refuses the export.
#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "project/bundle.hpp"

namespace web_shaders {

// The programs, looked up in PATH.
inline constexpr const char* kCompiler = "glslangValidator";
inline constexpr const char* kCrossCompiler = "spirv-cross";

// Whether a stage source is already GLSL ES: its #version directive says 100
// or ends in "es".
bool is_es_source(std::string_view source);

// One desktop stage ("fs" or "vs") translated to GLSL ES 1.00 with every name
// kept, or the reason it cannot be: the compiler's first error line, where
// `display` ("shaders/tint.fs") names the file.
Result<std::string> translate(std::string_view source, std::string_view stage, std::string_view display);

// The bundle as the web target ships it: each shaders/{name}.{fs,vs} that has
// no shaders/{name}_es.{fs,vs} and is not GLSL ES already gains one,
// translated. Fails naming each shader that cannot be translated.
Result<bundle::Bundle> for_web(const bundle::Bundle& bundle);

}  // namespace web_shaders

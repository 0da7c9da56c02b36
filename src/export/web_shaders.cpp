/*
 * Builds the web copy of a bundle by running desktop shader stages through two external tools,
 * with scratch files carrying the data from one to the next. for_web picks the stages and passes
 * each to translate, which reduces a tool's output to one line when the tool refuses the source.
 * Failures are gathered across the whole bundle, so one export attempt reports them all, and a
 * single failure means no bundle is returned.
 */
#include "export/web_shaders.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "base/disk.hpp"
#include "base/files.hpp"
#include "base/msg.hpp"
#include "base/temp_dir.hpp"
#include "export/tool_run.hpp"

namespace fs = std::filesystem;

namespace web_shaders {

namespace {

constexpr std::string_view kPrefix = "shaders/";
constexpr std::string_view kEsSuffix = "_es";

// The first "ERROR:" line of a tool's output (else its first non-empty line),
// with the scratch file's path replaced by the name the user knows.
std::string first_error(const std::string& output, const std::string& scratch, std::string_view display) {
  std::string found, first;
  for (size_t at = 0; at < output.size();) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::string_view line(output.data() + at, end - at);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
    if (first.empty() && !line.empty()) first = line;
    if (line.starts_with("ERROR:")) {
      found = line;
      break;
    }
    at = end + 1;
  }
  std::string text = found.empty() ? first : found;
  // An empty scratch path would match at position 0 forever, hence the check. With scratch file
  // /tmp/x/tint.fs, "ERROR: /tmp/x/tint.fs:3" becomes "ERROR: shaders/tint.fs:3".
  for (size_t hit; !scratch.empty() && (hit = text.find(scratch)) != std::string::npos;)
    text.replace(hit, scratch.size(), display);
  return text.empty() ? "failed without a message" : text;
}

// Runs one tool; a tool that is not installed is said so plainly.
Result<tool_run::Outcome> run_tool(const std::vector<std::string>& argv) {
  auto outcome = tool_run::run(argv);
  // tool_run::run hands back only text, so a missing program is recognised by rebuilding the exact
  // message it makes for ENOENT. Changing the wording there would silently disable this hint.
  if (!outcome && outcome.error().display() == argv[0] + ": " + std::strerror(ENOENT))
    return Error::message(fmt::format("{} is not installed (Debian package {})", argv[0],
                                      argv[0] == kCompiler ? "glslang-tools" : "spirv-cross"));
  return outcome;
}

}  // namespace

// The first line that starts with "#", after blanks, decides; lines before it are skipped.
// "#version 300 es" gives true and "#version 330" false, as does a source whose first directive is
// something else or that has none.
bool is_es_source(std::string_view source) {
  for (size_t at = 0; at < source.size();) {
    size_t end = source.find('\n', at);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(at, end - at);
    at = end + 1;
    const size_t hash = line.find_first_not_of(" \t\r");
    if (hash == std::string_view::npos || line[hash] != '#') continue;
    line.remove_prefix(hash + 1);
    // With nothing but blanks after the "#", the search returns npos; the clamp to the line's size
    // keeps remove_prefix within bounds.
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!line.starts_with("version")) return false;
    line.remove_prefix(7);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    return line == "100" || line.ends_with(" es");
  }
  return false;
}

Result<std::string> translate(std::string_view source, std::string_view stage, std::string_view display) {
  std::error_code ec;
  const temp_dir::TempDir tmp = temp_dir::TempDir::create_in_system_temp("pomki-shader-", ec);
  if (!tmp) return Error::message("creating shader scratch dir: " + ec.message());
  // Only the last component of the display name is used, so "shaders/tint.fs" is written directly
  // in the scratch folder and needs no subfolder.
  const fs::path input = tmp.path() / fs::path(std::string(display)).filename();
  const fs::path spirv = tmp.path() / "stage.spv";
  const fs::path output = tmp.path() / "stage_es.glsl";
  if (auto err = files::write_whole(input, source, files::WriteMode::Replace))
    return files::path_error("writing", input, err);

  // OpenGL semantics (-G) accept the loose uniforms raylib shaders use; the
  // auto-mapping gives every input, output and sampler the location SPIR-V
  // needs, and the names survive in its debug names.
  auto compiled = run_tool({kCompiler, "-G", "--auto-map-locations", "--auto-map-bindings", "-S",
                            stage == "vs" ? "vert" : "frag", "-o", spirv.string(), input.string()});
  if (!compiled) return compiled.error();
  // A tool that could not be started was handled just above; here it ran and rejected the source,
  // so its own output holds the reason.
  if (compiled->status != 0) return Error::message(first_error(compiled->output, input.string(), display));
  auto crossed = run_tool({kCrossCompiler, spirv.string(), "--es", "--version", "100", "--output", output.string()});
  if (!crossed) return crossed.error();
  if (crossed->status != 0) return Error::message(first_error(crossed->output, spirv.string(), display));
  // The translated source comes from the output file, since the captured output holds just what
  // the tool printed.
  auto text = disk::read_whole(output, ec);
  if (!text) return Error::message(fmt::format("reading {}: {}", output.string(), ec.message()));
  return std::move(*text);
}

Result<bundle::Bundle> for_web(const bundle::Bundle& bundle) {
  // The loop walks the original while insertions go to this copy, so the iteration is not
  // disturbed and added entries are never visited themselves.
  bundle::Bundle web = bundle;
  std::vector<std::string> failures;
  for (const auto& [entry, bytes] : bundle.entries()) {
    if (!entry.starts_with(kPrefix)) continue;
    const std::string_view file = std::string_view(entry).substr(kPrefix.size());
    // Splitting at the last dot turns "tint.fs" into name "tint" and stage "fs", and "a.b.vs" into
    // "a.b" and "vs".
    const size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) continue;
    const std::string_view name = file.substr(0, dot), stage = file.substr(dot + 1);
    if ((stage != "fs" && stage != "vs") || name.ends_with(kEsSuffix)) continue;
    const std::string es_entry = fmt::format("{}{}{}.{}", kPrefix, name, kEsSuffix, stage);
    // An `_es` source already in the bundle wins over translation and is never overwritten.
    if (bundle.find(es_entry) || is_es_source(bytes)) continue;
    auto translated = translate(bytes, stage, entry);
    if (!translated) {
      failures.push_back(fmt::format("shader '{}': {}", name, translated.error().display()));
      continue;
    }
    msg::info("shader '{}': {} translated to GLSL ES for the web", name, entry);
    web.insert(es_entry, std::move(*translated));
  }
  if (!failures.empty()) {
    std::string text;
    for (const std::string& f : failures) text += (text.empty() ? "" : "; ") + f;
    return Error::message(text + fmt::format(". The web build compiles only GLSL ES: add a GLSL ES version beside "
                                             "the shader as shaders/<name>{}.fs, or fix what stops the translation.",
                                             kEsSuffix));
  }
  return web;
}

}  // namespace web_shaders

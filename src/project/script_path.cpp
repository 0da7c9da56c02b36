/*
 * Probes the disk in a fixed order: a directory's main.lua, the path as given, then the path with
 * its extension changed to .lua. A directory without main.lua is an error at once and never
 * reaches the later tries.
 */
#include "project/script_path.hpp"

#include <filesystem>
#include <system_error>

#include "base/utf8.hpp"

namespace script_path {

namespace fs = std::filesystem;

namespace {

Result<std::string> existing_candidate(const fs::path& candidate) {
  std::string text = candidate.string();
  if (!utf8::valid(text)) return Error::message("non-utf8 path: " + text);
  return text;
}

}  // namespace

Result<std::string> resolve(const std::string& path) {
  std::error_code ec;
  const fs::path p(path);
  if (fs::is_directory(p, ec)) {
    fs::path candidate = p / "main.lua";
    if (fs::exists(candidate, ec)) return existing_candidate(candidate);
    return Error::message("no main.lua found in directory '" + path +
                          "'. Create a main.lua there, or pass a .lua file directly.");
  }
  if (fs::exists(p, ec)) return path;
  fs::path candidate = p;
  // An extension already there is replaced, not extended: "pong" and a missing "pong.txt" both
  // lead to "pong.lua".
  candidate.replace_extension("lua");
  if (fs::is_regular_file(candidate, ec)) return existing_candidate(candidate);
  return Error::message("script not found: '" + path +
                        "'. Pass a .lua file, a directory with main.lua, or a name with a sibling .lua.");
}

}  // namespace script_path

// Makes bundles and fused executables for tests, without going through export.
//   pomki_testpack bundle <project-dir-or-script> <out.pomki>
//   pomki_testpack fuse <runtime-exe> <bundle.pomki> <out>
#include <cstdio>
#include <filesystem>
#include <string>

#include "project/bundle.hpp"

namespace fs = std::filesystem;

namespace {

// Returns the exit status, so a command can report and leave in one statement; wrong usage exits
// with 2 instead.
int fail(const std::string& text) {
  std::fprintf(stderr, "pomki_testpack: %s\n", text.c_str());
  return 1;
}

// A directory stands for the main.lua inside it, so "game" becomes "game/main.lua", while other
// paths are taken as the script itself. Because of ec, a path that cannot be examined does not
// throw here but goes on as a script, and from_project's error is what gets reported.
int bundle_cmd(const fs::path& project, const fs::path& out) {
  std::error_code ec;
  const fs::path script = fs::is_directory(project, ec) ? project / "main.lua" : project;
  auto bundle = bundle::Bundle::from_project(script);
  if (!bundle) return fail("building bundle from " + project.string() + ": " + bundle.error().display());
  if (Status s = bundle->write_to_path(out); !s) return fail("writing bundle to " + out.string() + ": " + s.error().display());
  return 0;
}

// The bundle is loaded before fuse is called, so an unreadable one ends the command before that
// step.
int fuse_cmd(const fs::path& runtime, const fs::path& bundle_path, const fs::path& out) {
  auto bundle = bundle::Bundle::load_from_path(bundle_path);
  if (!bundle) return fail("loading bundle from " + bundle_path.string() + ": " + bundle.error().display());
  if (Status s = bundle->fuse(runtime, out); !s) return fail("fusing bundle onto " + out.string() + ": " + s.error().display());
  return 0;
}

}  // namespace

// argc counts the program name and the command too: two operands for bundle make 4, three for fuse
// make 5. A missing or unknown command, or a wrong count, falls through to the usage text.
int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "bundle" && argc == 4) return bundle_cmd(argv[2], argv[3]);
  if (cmd == "fuse" && argc == 5) return fuse_cmd(argv[2], argv[3], argv[4]);
  std::fprintf(stderr,
               "usage: pomki_testpack bundle <project-dir-or-script> <out.pomki>\n"
               "       pomki_testpack fuse <runtime-exe> <bundle.pomki> <out>\n");
  return 2;
}

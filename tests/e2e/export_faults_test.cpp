// `pomki export` under faults, as a user meets them: a full disk, a run killed
// half-way, the leftovers of killed runs, output paths that name the game's
// own files, and links that point out of the project. Templates come from a
// release host on 127.0.0.1.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/sha256.hpp"
#include "export/templates.hpp"
#include "project/bundle.hpp"
#include "support/archive_maker.hpp"
#include "support/background_process.hpp"
#include "support/fixtures.hpp"
#include "support/http_server.hpp"
#include "support/process.hpp"
#include "support/release_server.hpp"
#include "support/small_disk.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace testing_support;
using templates::Target;

namespace {

constexpr const char* kVersion = "0.6.1";

// A project "snake", a private cache and temporary area, and a release host.
struct Workspace {
  TempDir tmp;
  HttpServer server;
  fs::path cache_home = tmp.path() / "cache";
  fs::path project() const { return tmp.path() / "snake"; }
  fs::path scratch() const { return tmp.path() / "tmp"; }
  fs::path templates() const { return cache_home / "pomki" / "templates" / kVersion; }

  Workspace() {
    tmp.write("snake/main.lua", read_fixture("bundle/game/main.lua"));
    fs::create_directories(scratch());
  }
  ProcessOptions options() const {
    ProcessOptions o;
    o.env["NO_COLOR"] = "1";
    o.env["DISPLAY"] = std::nullopt;
    o.env["XDG_CACHE_HOME"] = cache_home.string();
    o.env["TMPDIR"] = scratch().string();
    o.env["POMKI_TEMPLATE_BASE"] = server.base() + "/download";
    o.cwd = project();
    return o;
  }
  std::string path_of(Target t) const { return "/download/v0.6.1/" + templates::archive_name(kVersion, t); }
  // Serves the macOS template holding `exe` as its runtime, with its sidecar.
  void publish_macos(const std::string& exe) {
    const std::string archive = tar_gz_bytes({file_entry("pomki-0.6.1/pomki", exe, 0755)});
    server.route(path_of(Target::Macos), HttpReply{.body = archive});
    server.route(path_of(Target::Macos) + ".sha256", HttpReply{.body = sha256::hex(sha256::of(archive))});
  }
  ProcessResult exp(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"export"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_pomki(argv, options());
  }
  // Starts an export in the background.
  std::unique_ptr<BackgroundProcess> start(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {POMKI_EXE, "export"};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<BackgroundProcess>(argv, options(), tmp.path());
  }
};

// The first regular file named `name` below `dir` with at least `min_size`
// bytes, looked for while something else writes there.
std::optional<fs::path> find_growing(const fs::path& dir, const std::string& name, std::uintmax_t min_size) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code size_ec;
    if (it->path().filename() == name && it->file_size(size_ec) >= min_size && !size_ec) return it->path();
  }
  return std::nullopt;
}

// Waits up to 20 s for `found` to hold, polling often.
template <class Found>
bool wait_for(Found&& found) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    if (found()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

// A template whose runtime does not fit on the disk is an error; nothing is
// shipped and nothing half-written stays in the cache for the next export.
TEST(ExportFaults, FullDiskWhileUnpackingShipsNothing) {
  Workspace w;
  w.publish_macos(std::string(3 << 20, '\0'));
  SmallDisk disk(1 << 20);  // inherited by the export: a tmpfs, or its file-size limit
  w.cache_home = disk.path();
  auto r = w.exp({"--target", "macos"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out.find("wrote "), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("[pomki] extracting "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(disk.mounted() ? ": No space left on device\n" : ": File too large\n"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(w.project() / "snake-macos.zip"));
  EXPECT_FALSE(fs::exists(w.templates() / "macos"));
}

// Killed while it unpacks, an export leaves no template that passes for
// complete; the next one downloads it again, ships the whole runtime and
// clears what the killed one left.
TEST(ExportFaults, KilledWhileUnpackingLeavesNoHalfTemplate) {
  Workspace w;
  constexpr std::uintmax_t kSize = 200u << 20;
  w.publish_macos(std::string(kSize, '\0'));
  auto running = w.start({"--target", "macos"});
  ASSERT_TRUE(wait_for([&] { return find_growing(w.cache_home, "pomki", 1).has_value(); })) << running->err();
  running->signal(SIGKILL);
  ASSERT_EQ(running->wait(std::chrono::seconds(10)), 128 + SIGKILL) << "the export ended before it was killed";

  // Whatever is in the cache's place for the target is complete.
  if (fs::exists(w.templates() / "macos")) {
    auto exe = find_growing(w.templates() / "macos", "pomki", 0);
    ASSERT_TRUE(exe);
    EXPECT_EQ(fs::file_size(*exe), kSize) << "a cut-short runtime is in the cache";
  }
  auto again = w.exp({"--target", "macos"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(fs::file_size(w.templates() / "macos" / "pomki-0.6.1" / "pomki"), kSize);
  EXPECT_EQ(leftovers(w.cache_home / "pomki" / "work"), std::vector<std::string>{".lock"});
  EXPECT_EQ(leftovers(w.scratch()), std::vector<std::string>{});
}

// A download folder of an export killed mid-download goes with the next export.
TEST(ExportFaults, LeftoversOfAKilledExportGoWithTheNextOne) {
  Workspace w;
  w.server.route(w.path_of(Target::Macos), HttpReply{.stall = true});
  auto running = w.start({"--target", "macos"});
  ASSERT_TRUE(wait_for([&] { return !leftovers(w.scratch()).empty(); })) << running->err();
  running->signal(SIGKILL);
  ASSERT_EQ(running->wait(std::chrono::seconds(10)), 128 + SIGKILL);
  ASSERT_FALSE(leftovers(w.scratch()).empty());

  auto r = w.exp({"--target", "linux"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(leftovers(w.scratch()), std::vector<std::string>{});
}

// What a hostile server sends back reaches the console without control
// characters, and a huge token is cut.
TEST(ExportFaults, ServerTextReachesTheConsoleClean) {
  Workspace w;
  const std::string archive = tar_gz_bytes({file_entry("pomki", "runtime", 0755)});
  w.server.route("/t.tar.gz", HttpReply{.body = archive});
  w.server.route("/t.tar.gz.sha256", HttpReply{.body = "\x1b]0;owned\x07\x1b[8m" + std::string(60000, 'f')});
  auto r = w.exp({"--target", "macos", "--template-url", w.server.base() + "/t.tar.gz"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("[pomki] malformed sha256 in sidecar: ?]0;owned??[8mffff", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find_first_of("\x1b\x07"), std::string::npos);
  EXPECT_LT(r.err.size(), 200u);
  // A dict:// template address is never sent.
  auto dict = w.exp({"--target", "macos", "--template-url",
                     "dict://" + w.server.base().substr(7) + "/t.tar.gz"});
  EXPECT_EQ(dict.status, 1);
  EXPECT_EQ(w.server.connections(), 2) << dict.err;
}

// An output path never replaces the game's own files; anything else that is
// not an earlier export of the same kind needs --force.
TEST(ExportFaults, OutputNeverReplacesTheProjectsFiles) {
  Workspace w;
  const std::string script = read_file(w.project() / "main.lua");
  w.tmp.write("snake/lib/util.lua", "return {}");
  w.tmp.write("snake/levels.json", "{}");
  w.tmp.write("notes.txt", "my notes");
  fs::create_symlink("main.lua", w.project() / "alias.lua");
  const fs::path notes = w.tmp.path() / "notes.txt";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--target", "bundle", "-o", "main.lua"}, "refusing to overwrite main.lua: it belongs to the project"},
      {{"--target", "bundle", "-o", "main.lua", "--force"}, "refusing to overwrite main.lua: it belongs to the project"},
      {{"--target", "linux", "-o", "lib/util.lua", "--force"}, "refusing to overwrite lib/util.lua: it belongs"},
      {{"--target", "bundle", "-o", "alias.lua", "--force"}, "refusing to overwrite alias.lua: it belongs"},
      {{"--target", "bundle", "-o", "levels.json"}, "refusing to overwrite levels.json: it belongs"},
      {{"--target", "bundle", "-o", "lib"}, "refusing to overwrite lib: it belongs"},
      {{"--target", "bundle", "-o", notes.string()},
       notes.string() + " exists and is not an earlier bundle export; pass --force to overwrite it."},
      {{"--target", "linux", "-o", notes.string()},
       notes.string() + " exists and is not an earlier zip export; pass --force to overwrite it."},
  };
  for (const Case& c : cases) {
    auto r = w.exp(c.args);
    EXPECT_EQ(r.status, 1) << c.args[3];
    EXPECT_EQ(r.err.rfind("[pomki] " + c.err, 0), 0u) << r.err;
  }
  EXPECT_EQ(read_file(w.project() / "main.lua"), script);
  EXPECT_EQ(read_file(w.project() / "lib/util.lua"), "return {}");
  EXPECT_EQ(read_file(w.project() / "levels.json"), "{}");
  EXPECT_EQ(read_file(notes), "my notes");

  // An earlier export of the same kind is replaced, in the project or not;
  // --force replaces a stranger's file outside the project.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--target", "bundle", "-o", "snake.pomki"},
        std::vector<std::string>{"--target", "bundle", "-o", "snake.pomki"},
        std::vector<std::string>{"--target", "linux"}, std::vector<std::string>{"--target", "linux"},
        std::vector<std::string>{"--target", "bundle", "-o", notes.string(), "--force"}}) {
    auto r = w.exp(args);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_TRUE(bundle::Bundle::load_from_path(notes));
}

// Links out of the project stay out of what ships, with one warning naming
// them; links within the project still count.
TEST(ExportFaults, LinksOutOfTheProjectAreLeftOut) {
  Workspace w;
  w.tmp.write("secret/id_rsa", "PRIVATE KEY");
  w.tmp.write("secret/sounds/boom.wav", "RIFF outside");
  w.tmp.write("secret/sheet.png", "PNG outside");
  w.tmp.write("snake/lib/real.lua", "return 1");
  w.tmp.write("snake/sfx/jump.wav", "RIFF inside");
  const fs::path secret = w.tmp.path() / "secret";
  fs::create_symlink(secret / "id_rsa", w.project() / "leak.lua");
  fs::create_symlink(secret / "sheet.png", w.project() / "sprites.png");
  fs::create_symlink(secret / "sounds/boom.wav", w.project() / "sfx/x.wav");
  fs::create_symlink(secret / "sounds", w.project() / "music");
  fs::create_symlink("real.lua", w.project() / "lib/alias.lua");
  fs::create_symlink("../sfx/jump.wav", w.project() / "lib/jump.wav");  // not collected anyway
  w.tmp.write("secret/sounds/theme.ogg", "OGG outside");

  auto r = w.exp({"--target", "bundle"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "[pomki] left out of the export, linked from outside the project: leak.lua, music/boom.wav, "
                   "music/theme.ogg, sfx/x.wav, sprites.png\n");
  auto b = bundle::Bundle::load_from_path(w.project() / "snake.pomki");
  ASSERT_TRUE(b);
  std::vector<std::string> names;
  for (const auto& [name, _] : b->entries()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"lib/alias.lua", "lib/real.lua", "main.lua", "sfx/jump.wav"}));
}

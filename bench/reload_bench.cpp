// What live reload costs every frame when nothing changed, on a project of
// 1,000 Lua files in 110 nested folders with a sprite sheet, sounds and music:
// all the checks of one frame (where the system reports changes, the Lua
// check only reads what it reported), the newest-Lua-time walk alone, as
// every frame ran it before and still runs it where nothing reports changes,
// and the same walk done the plain way (a path per entry through
// std::filesystem) for scale. The frame budget at 60 frames per second is
// 16.7 ms; the checks must stay under 0.2 ms where changes are reported.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "project/vfs.hpp"
#include "project/assets.hpp"
#include "session/reload.hpp"
#include "session/state.hpp"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// game/main.lua, game/w0..w9/l0..l9/m0..m9.lua (999 of them besides main),
// a .git folder and meta/pomki.lua that the walk skips, and the assets.
struct Project {
  fs::path dir;
  fs::path root;

  Project() {
    std::string templ = (fs::temp_directory_path() / "pomki-reload-bench-XXXXXX").string();
    dir = mkdtemp(templ.data());
    root = dir / "game";
    write(root / "main.lua", "function _update() end\n");
    int files = 1;
    for (int a = 0; a < 10; ++a)
      for (int b = 0; b < 10; ++b) {
        const fs::path leaf = root / ("w" + std::to_string(a)) / ("l" + std::to_string(b));
        for (int c = 0; c < 10 && files < 1000; ++c, ++files)
          write(leaf / ("m" + std::to_string(c) + ".lua"), "return {}\n");
        write(leaf / "notes.txt", "not Lua\n");
      }
    for (int i = 0; i < 20; ++i) write(root / ".git/objects" / (std::to_string(i) + ".lua"), "x");
    write(root / "meta/pomki.lua", "---@meta\n");
    write(root / "sprites.png", "PNG");
    for (const char* s : {"jump", "coin", "hit", "shoot"}) write(root / "sfx" / (std::string(s) + ".wav"), "RIFF");
    for (const char* m : {"theme.ogg", "boss.ogg"}) write(root / "music" / m, "OggS");
  }
  ~Project() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

const Project& project() {
  static const Project p;
  return p;
}

std::vector<std::pair<std::string, fs::path>> lua_files() {
  std::vector<std::pair<std::string, fs::path>> out;
  vfs::for_each_lua_file(project().root, out);
  return out;
}

// One frame's checks as a live session runs them: scripts and sprite sheet
// through the session's own step, then the manifests that the sound and music
// libraries compare with what they loaded (the benchmark opens no audio device).
void BM_AllReloadChecksPerFrame(benchmark::State& state) {
  session::Session s;
  s.vfs = vfs::FsBacked::from_script_path(project().root / "main.lua");
  s.dev = s.live = true;
  s.lua = assets::new_state();
  reload::remember_lua_time(s);
  s.sprites_mtime = s.vfs->sprites_mtime();
  const auto sfx_seen = s.vfs->sfx_manifest();
  const auto music_seen = s.vfs->music_manifest();
  if (lua_files().size() != 1001 || !s.lua_mtime) state.SkipWithError("the project is not as described");
  for (auto _ : state) {
    reload::check_files(s);
    benchmark::DoNotOptimize(s.vfs->sfx_manifest() == sfx_seen);
    benchmark::DoNotOptimize(s.vfs->music_manifest() == music_seen);
  }
}

// The checks other than the Lua walk: sprite sheet time and the two manifests.
void BM_AssetChecksAlone(benchmark::State& state) {
  auto fs_view = vfs::FsBacked::from_script_path(project().root / "main.lua");
  const auto sfx_seen = fs_view->sfx_manifest();
  const auto music_seen = fs_view->music_manifest();
  for (auto _ : state) {
    benchmark::DoNotOptimize(fs_view->sprites_mtime());
    benchmark::DoNotOptimize(fs_view->sfx_manifest() == sfx_seen);
    benchmark::DoNotOptimize(fs_view->music_manifest() == music_seen);
  }
}

void BM_NewestLuaTimeWalk(benchmark::State& state) {
  const fs::path root = project().root;
  for (auto _ : state) benchmark::DoNotOptimize(vfs::newest_lua_mtime(root));
}

// For comparison: listing every Lua file with its path, then asking each file's time.
void BM_PlainFilesystemWalk(benchmark::State& state) {
  for (auto _ : state) {
    vfs::MTime newest;
    for (const auto& [rel, full] : lua_files()) {
      if (rel == "meta/pomki.lua") continue;
      std::error_code ec;
      const auto t = fs::last_write_time(full, ec);
      if (!ec && (!newest || t > *newest)) newest = t;
    }
    benchmark::DoNotOptimize(newest);
  }
}

// The floor on this machine: one stat per Lua file and nothing else, with
// every directory opened beforehand.
void BM_StatCallsAlone(benchmark::State& state) {
  std::vector<std::pair<int, std::string>> files;
  std::map<fs::path, int> dirs;
  for (const auto& [rel, full] : lua_files()) {
    auto [it, fresh] = dirs.try_emplace(full.parent_path(), -1);
    if (fresh) it->second = open(full.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    files.emplace_back(it->second, full.filename().string());
  }
  for (auto _ : state) {
    struct stat st;
    for (const auto& [dir, name] : files) benchmark::DoNotOptimize(fstatat(dir, name.c_str(), &st, 0));
  }
  for (const auto& [path, fd] : dirs) close(fd);
}

}  // namespace

BENCHMARK(BM_StatCallsAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllReloadChecksPerFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AssetChecksAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewestLuaTimeWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFilesystemWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

/*
 * Checks how game files are found and read, whether they come from a directory, a bundle or
 * memory. The first tests cover the free functions that judge paths, module names and editor stubs
 * and that walk for Lua files. The fixture tests then read a sample project on disk, where file
 * times and reloading matter too. The bundle tests expect the same answers without any times, and
 * the last test loads one set of files into the three backings and asks each the same questions.
 */
#include "project/vfs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "project/bundle.hpp"
#include "support/memory_fs.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// The path is judged part by part between slashes: an empty part, "." or ".." refuses it, as does
// any backslash. Only a whole part counts, so "..a/b.." passes.
TEST(SafeRelPath, AcceptsOnlyPlainRelativePaths) {
  struct Case {
    const char* path;
    bool safe;
  } cases[] = {
      {"shaders/crt.fs", true}, {"a", true},       {"a/b/c.lua", true}, {"..a/b..", true}, {".hidden", true},
      {"", false},              {"/etc/x", false}, {"../x", false},     {"a/../b", false}, {"a//b", false},
      {"a/", false},            {"./a", false},    {"a/.", false},      {"a\\b", false},   {"C:\\x", false},
      {"..", false},
  };
  for (const auto& c : cases) EXPECT_EQ(vfs::safe_rel_path(c.path), c.safe) << '"' << c.path << '"';
}

// The order of the candidates matters, because the reader takes the first that exists:
// world/tiles.lua wins over world/tiles/init.lua. A name with a slash, a backslash or an empty
// part between dots gives nullopt, so it never turns into a path.
TEST(ModuleCandidates, MapsDotsToDirectoriesAndRefusesOddNames) {
  using V = std::vector<std::string>;
  EXPECT_EQ(vfs::module_candidates("world.tiles"), (V{"world/tiles.lua", "world/tiles/init.lua"}));
  EXPECT_EQ(vfs::module_candidates("enemy"), (V{"enemy.lua", "enemy/init.lua"}));
  for (const char* bad : {"", "a/b", "a\\b", "a..b", ".a", "a.", ".", "..", "/a"})
    EXPECT_EQ(vfs::module_candidates(bad), std::nullopt) << '"' << bad << '"';
}

// Blank lines are skipped and the next line, without its indent, must begin with the marker. This
// is a plain prefix test, so "---@metaphor" counts. With 250 spaces in front, just 6 of the
// marker's 8 characters fall inside the first 256 bytes, and the chunk is not a stub.
TEST(IsMetaChunk, LooksAtTheFirstNonBlankLineOfTheFirst256Bytes) {
  struct Case {
    std::string bytes;
    bool meta;
  } cases[] = {
      {"---@meta\nlocal x = 1", true},
      {"\n\n   \t\n  ---@meta pomki", true},
      {"\r\n\r\n---@meta\r\n", true},
      {"---@metaphor", true},
      {"-- ---@meta", false},
      {"local x\n---@meta", false},
      {"", false},
      {" \n\t\n", false},
      {"\xff\n---@meta", false},                          // not UTF-8
      {std::string(300, '\n') + "---@meta", false},       // past the first 256 bytes
      {std::string(250, ' ') + "---@meta", false},        // the marker itself cut at 256
  };
  for (const auto& c : cases) EXPECT_EQ(vfs::is_meta_chunk(c.bytes), c.meta) << c.bytes.substr(0, 40);

  // A two-byte character that ends exactly at byte 256 keeps the head valid ...
  std::string whole = "---@meta\n" + std::string(245, 'x') + "\xC3\xA9";
  // 9 bytes for the marker line, 245 of filler and 2 for the é make 256, so the cut falls right
  // after the character.
  ASSERT_EQ(whole.size(), 256u);
  EXPECT_TRUE(vfs::is_meta_chunk(whole + "tail"));
  // ... one that starts at byte 255 is cut in half, which is not UTF-8.
  std::string cut = "---@meta\n" + std::string(246, 'x') + "\xC3\xA9";
  // One more filler byte pushes the second half of the é to offset 256, just outside the head. The
  // marker is intact, so the false below comes from the broken character alone.
  ASSERT_EQ(cut.size(), 257u);
  EXPECT_FALSE(vfs::is_meta_chunk(cut));
}

// Runs the walk and returns the relative names, checking on the way that each full path leads to
// the same file as its relative name. Sorted because a directory walk has no fixed order.
std::vector<std::string> sorted_names(const fs::path& root) {
  std::vector<std::pair<std::string, fs::path>> found;
  vfs::for_each_lua_file(root, found);
  std::vector<std::string> names;
  for (const auto& [rel, full] : found) {
    EXPECT_TRUE(fs::equivalent(full, root / rel)) << rel;
    names.push_back(rel);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The extension is compared with case, so UP.LUA is left out, and a dot in front hides a file or a
// whole directory. Files without a leading dot are found at any depth.
TEST(ForEachLuaFile, WalksEveryDepthButSkipsDotNamesLinksAndOtherExtensions) {
  TempDir dir;
  for (const char* f : {"main.lua", "a/b/c/deep.lua", "lib/enemy.lua", "meta/pomki.lua", ".hidden/x.lua", "lib/.swap.lua",
                        "notes.txt", "UP.LUA", "lib/x.lua.bak", ".lua"})
    dir.write(f, "x");
  // If the walk followed this link, lib/enemy.lua would turn up a second time as linked/enemy.lua.
  fs::create_directory_symlink(dir.path() / "lib", dir.path() / "linked");
  EXPECT_EQ(sorted_names(dir.path()),
            (std::vector<std::string>{"a/b/c/deep.lua", "lib/enemy.lua", "main.lua", "meta/pomki.lua"}));
  // A missing root gives an empty list, not an exception.
  EXPECT_TRUE(sorted_names(dir.path() / "missing").empty());
}

// The script paths a user types, and the root and hint they give.
TEST(FsBacked, RootScriptNameAndProjectNameHintFollowTheScriptPath) {
  // A root with no name of its own is named by the folder it stands for.
  const fs::path here = fs::current_path();
  // Worked out at run time, since the directory the tests are started from is not fixed.
  const std::string cwd = here.filename().string();
  const std::string parent = here.parent_path().filename().string();
  // A script called main.lua says nothing about the game, so the hint is its folder's name;
  // another script gives its own stem, as level1.lua gives level1. For /main.lua the folder is the
  // file system root, which has no name, so there is no hint. A path without a file name, such as
  // "" or one ending in "..", reports <no script> but still has a root.
  struct Case {
    const char* script;
    const char* root;
    const char* name;
    std::optional<std::string> hint;
  } cases[] = {
      {"main.lua", "", "main.lua", cwd},
      {"./main.lua", ".", "./main.lua", cwd},
      {"../main.lua", "..", "../main.lua", parent},
      {"games/snake/main.lua", "games/snake", "games/snake/main.lua", "snake"},
      {"games/snake/snake.lua", "games/snake", "games/snake/snake.lua", "snake"},
      {"games/snake/level1.lua", "games/snake", "games/snake/level1.lua", "level1"},
      {"/main.lua", "/", "/main.lua", std::nullopt},
      {"games/.config.lua", "games", "games/.config.lua", ".config"},
      {"", ".", "<no script>", cwd},
      {"games/snake/..", "games/snake", "<no script>", "snake"},
  };
  for (const auto& c : cases) {
    auto v = vfs::FsBacked::from_script_path(c.script);
    EXPECT_EQ(v->root(), fs::path(c.root)) << c.script;
    EXPECT_EQ(v->script_name(), c.name) << c.script;
    EXPECT_EQ(v->project_name_hint(), c.hint) << c.script;
  }
  // A file name that is not UTF-8 counts as missing; the directory still names the game.
  auto bad = vfs::FsBacked::from_script_path("games/snake/\xff.lua");
  EXPECT_EQ(bad->script_name(), "<no script>");
  EXPECT_EQ(bad->read_script(), std::nullopt);
  EXPECT_EQ(bad->project_name_hint(), "snake");
}

// A sample project on disk with names that nearly match the layout rules. The members depend on
// each other in order: root needs dir, and vfs_ needs root.
class FsProject : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path root = dir.path() / "proj";
  // Created before SetUp writes any file, so from_script_path must work for a script that does not
  // exist yet, and contents must be read when asked for.
  std::shared_ptr<vfs::FsBacked> vfs_ = vfs::FsBacked::from_script_path(root / "game.lua");
  // Paths are taken below proj/. Tests that need a file outside the project call dir.write
  // directly.
  void put(const std::string& rel, std::string_view content) { dir.write("proj/" + rel, content); }

  void SetUp() override {
    put("game.lua", "print('game')");
    put("sprites.png", "PNG");
    put("sfx/jump.wav", "JUMP");
    put("sfx/Jump.WAV", "UPPER");
    put("sfx/.wav", "DOT");
    put("sfx/notes.txt", "x");
    put("music/Theme.OGG", "THEME");
    put("music/boss.flac", "BOSS");
    put("music/readme", "x");
    put("music/cover.png", "x");
    put("shaders/crt.fs", "void main(){}");
    put("world/tiles.lua", "return 'tiles'");
    put("world/tiles/init.lua", "return 'init'");
    put("items/init.lua", "return 'items'");
    put("stub.lua", "\n  \n---@meta\nreturn {}");
    put("stub/init.lua", "return 'shadowed'");
  }
};

// Sounds need a lower-case .wav and a stem, so Jump.WAV and .wav are not listed. Music accepts its
// extension in any case, but the stem must match exactly: "theme" does not find Theme.OGG.
TEST_F(FsProject, ReadsTheLayoutByExactNames) {
  EXPECT_EQ(vfs_->read_script(), "print('game')");
  EXPECT_EQ(vfs_->read_sprites(), "PNG");
  EXPECT_EQ(vfs_->sfx_stems(), std::vector<std::string>{"jump"});
  EXPECT_EQ(vfs_->read_sfx("jump"), "JUMP");
  EXPECT_EQ(vfs_->read_sfx("missing"), std::nullopt);
  // From sfx/ or music/, "../../escape" leads exactly to these files. They exist, so the nullopt
  // below means the name was refused and not that nothing was found.
  dir.write("escape.wav", "OUTSIDE");
  dir.write("escape.ogg", "OUTSIDE");
  EXPECT_EQ(vfs_->read_sfx("../../escape"), std::nullopt);
  EXPECT_EQ(vfs_->read_music("../../escape", "ogg"), std::nullopt);
  EXPECT_EQ(vfs_->sfx_manifest().size(), 1u);
  EXPECT_TRUE(vfs_->sfx_manifest().contains("jump"));

  auto music = vfs_->music_entries();
  // The listing has no promised order. In byte order the capital T of Theme sorts before the b of
  // boss.
  std::sort(music.begin(), music.end(), [](auto& a, auto& b) { return a.stem < b.stem; });
  EXPECT_EQ(music, (std::vector<vfs::MusicEntry>{{"Theme", "ogg"}, {"boss", "flac"}}));
  // The listing lowers the extension; reading it back still finds Theme.OGG.
  EXPECT_EQ(vfs_->read_music("Theme", "ogg"), "THEME");
  EXPECT_EQ(vfs_->read_music("boss", "flac"), "BOSS");
  EXPECT_EQ(vfs_->read_music("Theme", "mp3"), std::nullopt);
  EXPECT_EQ(vfs_->read_music("theme", "ogg"), std::nullopt);
  EXPECT_EQ(vfs_->music_manifest().size(), 2u);

  EXPECT_TRUE(vfs_->supports_reload());
  // Null tells callers that these files do not come from a bundle; BundleBacked returns its bundle
  // here.
  EXPECT_EQ(vfs_->as_bundle(), nullptr);
}

TEST_F(FsProject, ModulesResolveInCandidateOrderAndStubsAreNeverLoaded) {
  // Both world/tiles.lua and world/tiles/init.lua exist, so this also proves which candidate is
  // taken first.
  auto tiles = vfs_->read_module("world.tiles");
  ASSERT_TRUE(tiles);
  EXPECT_EQ(tiles->bytes, "return 'tiles'");
  // For a directory the chunk name is the full path on disk; a bundle gives the entry name
  // instead.
  EXPECT_EQ(tiles->chunk_name, (root / "world/tiles.lua").string());
  // There is no items.lua, so the second candidate, items/init.lua, is used.
  EXPECT_EQ(vfs_->read_module("items")->bytes, "return 'items'");
  // The stub matches first, so stub/init.lua is not tried.
  EXPECT_EQ(vfs_->read_module("stub"), std::nullopt);
  for (const char* bad : {"a..b", "world/tiles", "", "missing"}) EXPECT_EQ(vfs_->read_module(bad), std::nullopt) << bad;
  EXPECT_TRUE(vfs_->module_mtime("world.tiles"));
  EXPECT_EQ(vfs_->module_mtime("a..b"), std::nullopt);
}

TEST_F(FsProject, OtherFilesOnlyThroughSafePaths) {
  EXPECT_EQ(vfs_->read_file("shaders/crt.fs"), "void main(){}");
  EXPECT_TRUE(vfs_->file_mtime("shaders/crt.fs"));
  dir.write("outside.txt", "secret");
  // The same file that was just read by its relative name, so being absolute is the sole reason it
  // is refused.
  const std::string absolute = (root / "shaders/crt.fs").string();
  // c_str() keeps the braced list to one type, const char*, without which the range-for could not
  // deduce it.
  for (const std::string bad : {"../outside.txt", absolute.c_str(), "shaders\\crt.fs", "shaders//crt.fs", "", "shaders"}) {
    EXPECT_EQ(vfs_->read_file(bad), std::nullopt) << bad;
    // "shaders" is a well-formed path that names a directory: it has no content to read, but
    // nothing is claimed here about its time.
    if (bad != "shaders") EXPECT_EQ(vfs_->file_mtime(bad), std::nullopt) << bad;
  }
}

// The script's directory does not exist at all, and the answers are still empty lists or nullopt,
// with no exception.
TEST_F(FsProject, MissingDirectoriesAndFilesAnswerEmpty) {
  auto empty = vfs::FsBacked::from_script_path(root / "nowhere" / "main.lua");
  EXPECT_EQ(empty->read_script(), std::nullopt);
  EXPECT_EQ(empty->read_sprites(), std::nullopt);
  EXPECT_EQ(empty->sprites_mtime(), std::nullopt);
  EXPECT_TRUE(empty->sfx_stems().empty());
  EXPECT_TRUE(empty->sfx_manifest().empty());
  EXPECT_TRUE(empty->music_entries().empty());
  EXPECT_EQ(empty->freshest_lua_mtime(), std::nullopt);
}

TEST_F(FsProject, FreshestLuaTimeIgnoresTheEditorStubAndDotNames) {
  put("meta/pomki.lua", "---@meta");
  put("a/b/c/deep.lua", "x");
  put(".git/hook.lua", "x");
  put("a/.cache/tmp.lua", "x");
  // A day in the past, so a file that missed the stamping below would show up as newer and fail
  // the first check.
  const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) fs::last_write_time(e.path(), base);
  EXPECT_EQ(vfs_->freshest_lua_mtime(), base);

  const auto later = base + std::chrono::minutes(1);
  for (const char* ignored : {"meta/pomki.lua", ".git/hook.lua", "a/.cache/tmp.lua", "sprites.png"}) {
    // Earlier files in the list keep their later time, so each round also rechecks the ones before
    // it.
    fs::last_write_time(root / ignored, later);
    EXPECT_EQ(vfs_->freshest_lua_mtime(), base) << ignored;
  }
  fs::last_write_time(root / "a/b/c/deep.lua", later);
  EXPECT_EQ(vfs_->freshest_lua_mtime(), later);
  // The sprite sheet has a time of its own, which the Lua time does not include, so a change to
  // either can be told apart.
  fs::last_write_time(root / "sprites.png", later + std::chrono::seconds(5));
  EXPECT_EQ(vfs_->sprites_mtime(), later + std::chrono::seconds(5));
}

// The per-frame walk sees exactly what for_each_lua_file lists, links and all:
// each case moves one file a minute later and says whether the newest time follows.
TEST(NewestLuaMtime, CountsWhatTheLuaWalkListsAndNothingElse) {
  TempDir dir;
  const fs::path root = dir.path() / "proj";
  for (const char* f : {"main.lua", "a/b/c/deep.lua", "meta/pomki.lua", "meta/other.lua", "sub/meta/pomki.lua",
                        "odd.lua/inner.lua", ".hidden/x.lua", "a/.swap.lua", "notes.txt", "x.lua.bak", "UP.LUA",
                        ".lua"})
    dir.write("proj/" + std::string(f), "x");
  // Kept beside proj, so these two files can be reached from the root only through the links
  // below.
  dir.write("outside/target.lua", "x");
  dir.write("outside/dir/x.lua", "x");
  // A link to a file is followed: the table expects a change to outside/target.lua to count. A
  // link to a directory is not entered, so outside/dir/x.lua does not. The dangling link must be
  // passed over without an error.
  fs::create_symlink(dir.path() / "outside/target.lua", root / "linked.lua");
  fs::create_directory_symlink(dir.path() / "outside/dir", root / "linkdir");
  fs::create_symlink(dir.path() / "missing.lua", root / "dangling.lua");

  const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24);
  // The odd nanoseconds make the equality checks fail if the walk rounds file times to seconds or
  // microseconds.
  const auto later = base + std::chrono::minutes(1) + std::chrono::nanoseconds(123456789);
  // Puts the regular files under the temporary directory, those outside proj included, back to
  // base. Links are skipped because setting a time through one would change its target.
  const auto reset_all = [&] {
    for (auto& e : fs::recursive_directory_iterator(dir.path()))
      if (e.is_regular_file() && !e.is_symlink()) fs::last_write_time(e.path(), base);
  };
  reset_all();
  EXPECT_EQ(vfs::newest_lua_mtime(root), base);

  // Only meta/pomki.lua directly below the root is left out of the time, although the plain walk
  // does list it. meta/other.lua and sub/meta/pomki.lua both count. A directory may itself be
  // called odd.lua; it is entered like any other.
  struct Case {
    const char* touched;  // below the temporary directory
    bool counts;
  } cases[] = {
      {"proj/main.lua", true},         {"proj/a/b/c/deep.lua", true},   {"proj/meta/other.lua", true},
      {"proj/sub/meta/pomki.lua", true}, {"proj/odd.lua/inner.lua", true}, {"outside/target.lua", true},
      {"proj/meta/pomki.lua", false},  {"proj/.hidden/x.lua", false},   {"proj/a/.swap.lua", false},
      {"proj/notes.txt", false},       {"proj/x.lua.bak", false},       {"proj/UP.LUA", false},
      {"proj/.lua", false},            {"outside/dir/x.lua", false},
  };
  for (const auto& c : cases) {
    // Starts each case from equal times, so the file touched next is the only one that can raise
    // the result.
    reset_all();
    fs::last_write_time(dir.path() / c.touched, later);
    EXPECT_EQ(vfs::newest_lua_mtime(root), c.counts ? later : base) << c.touched;
  }
  // Made after the cases, so reset_all never meets it. Links to directories are skipped inside the
  // walk, but the root itself may be one.
  fs::create_directory_symlink(root, dir.path() / "via-link");
  fs::last_write_time(root / "main.lua", later);
  EXPECT_EQ(vfs::newest_lua_mtime(dir.path() / "via-link"), later) << "a linked root is followed";
  EXPECT_EQ(vfs::newest_lua_mtime(root / "missing"), std::nullopt);
  EXPECT_EQ(vfs::newest_lua_mtime(dir.path() / "outside/dir/x.lua"), std::nullopt) << "a file is no root";
}

// A bundle is a set of named entries without file times, so the time queries give nullopt, the
// manifests are empty and reloading is not supported.
TEST(BundleBacked, AnswersFromEntriesWithNoTimesAndNoReload) {
  auto bundle = std::make_shared<bundle::Bundle>();
  for (auto [name, data] : std::initializer_list<std::pair<const char*, const char*>>{
           {"main.lua", "MAIN"}, {"sprites.png", "PNG"}, {"sfx/jump.wav", "J"}, {"sfx/Jump.WAV", "U"},
           {"sfx/sub/x.wav", "S"}, {"music/Theme.OGG", "T"}, {"music/noext", "N"}, {"music/empty.", "E"},
           {"music/cover.png", "C"}, {"world/tiles/init.lua", "INIT"}, {"shaders/crt.fs", "FS"}, {"../x", "X"}})
    bundle->insert(name, data);
  vfs::BundleBacked v(bundle);

  EXPECT_EQ(v.script_name(), "main.lua");
  EXPECT_EQ(v.read_script(), "MAIN");
  EXPECT_EQ(v.read_sprites(), "PNG");
  // Entries have no real directories, so sfx/sub/x.wav is listed by the rest of its name, "sub/x".
  EXPECT_EQ(v.sfx_stems(), (std::vector<std::string>{"jump", "sub/x"}));
  EXPECT_EQ(v.read_sfx("jump"), "J");
  // A music entry needs a known extension: noext has none, the one in "empty." is blank, and png
  // is not music.
  EXPECT_EQ(v.music_entries(), (std::vector<vfs::MusicEntry>{{"Theme", "ogg"}}));
  EXPECT_EQ(v.read_music("Theme", "ogg"), "T");

  auto tiles = v.read_module("world.tiles");
  ASSERT_TRUE(tiles);
  EXPECT_EQ(tiles->bytes, "INIT");
  EXPECT_EQ(tiles->chunk_name, "world/tiles/init.lua");
  EXPECT_EQ(v.read_module("a..b"), std::nullopt);

  // The bundle does hold an entry named "../x", yet it cannot be read below: the path check comes
  // before the lookup.
  EXPECT_EQ(v.read_file("shaders/crt.fs"), "FS");
  for (const char* bad : {"../x", "/shaders/crt.fs", "shaders\\crt.fs", "shaders//crt.fs", ""})
    EXPECT_EQ(v.read_file(bad), std::nullopt) << bad;

  EXPECT_EQ(v.sprites_mtime(), std::nullopt);
  EXPECT_EQ(v.file_mtime("shaders/crt.fs"), std::nullopt);
  EXPECT_EQ(v.module_mtime("world.tiles"), std::nullopt);
  EXPECT_EQ(v.freshest_lua_mtime(), std::nullopt);
  EXPECT_TRUE(v.sfx_manifest().empty());
  EXPECT_TRUE(v.music_manifest().empty());
  EXPECT_FALSE(v.supports_reload());
  EXPECT_EQ(v.project_name_hint(), std::nullopt);
  // The same shared object is returned, not a copy of its entries.
  EXPECT_EQ(v.as_bundle(), bundle);
}

// The layout is one set of rules: a directory, a bundle and the in-memory
// project with the same files answer alike.
TEST(Layout, EveryBackingAnswersTheSameForTheSameFiles) {
  // Besides the plain files there are near misses in each folder: wrong case, no stem, an unknown
  // extension, a stub in front of a real module, and two maps with the same name.
  const std::map<std::string, std::string> files = {
      {"main.lua", "MAIN"},           {"sprites.png", "PNG"},        {"sfx/jump.wav", "J"},
      {"sfx/Jump.WAV", "U"},          {"sfx/.wav", "D"},             {"sfx/notes.txt", "N"},
      {"music/Theme.OGG", "T"},       {"music/boss.flac", "B"},      {"music/.ogg", "H"},
      {"music/empty.", "E"},          {"music/cover.png", "C"},      {"world/tiles/init.lua", "INIT"},
      {"stub.lua", "---@meta\nreturn {}"}, {"stub/init.lua", "return 'shadowed'"}, {"shaders/crt.fs", "FS"},
      {"maps/cave.tmj", "CAVE"},      {"maps/cave.json", "OLD CAVE"}, {"maps/town.json", "TOWN"},
      {"maps/notes.txt", "N"},        {"maps/world/deep.tmj", "DEEP"}, {"maps/.tmj", "H"},
  };
  TempDir dir;
  auto bundle = std::make_shared<bundle::Bundle>();
  auto memory = std::make_shared<testing_support::MemoryFs>();
  // One loop fills the three backings, so a file added to the table reaches each of them and they
  // cannot drift apart.
  for (const auto& [rel, bytes] : files) {
    dir.write(rel, bytes);
    bundle->insert(rel, bytes);
    memory->files[rel] = bytes;
  }
  // Held through the common base, so the checks below go through the virtual interface just as the
  // engine's callers would.
  const std::pair<const char*, std::shared_ptr<const vfs::VirtualFs>> backings[] = {
      {"directory", vfs::FsBacked::from_script_path(dir.path() / "main.lua")},
      {"bundle", std::make_shared<vfs::BundleBacked>(bundle)},
      {"memory", memory},
  };
  for (const auto& [what, v] : backings) {
    EXPECT_EQ(v->read_script(), "MAIN") << what;
    EXPECT_EQ(v->read_sprites(), "PNG") << what;
    EXPECT_EQ(v->sfx_stems(), std::vector<std::string>{"jump"}) << what;
    EXPECT_EQ(v->read_sfx("jump"), "J") << what;
    EXPECT_EQ(v->read_sfx("../main"), std::nullopt) << what;
    auto music = v->music_entries();
    // Sorted because the backings may list their entries in different orders.
    std::sort(music.begin(), music.end(), [](auto& a, auto& b) { return a.stem < b.stem; });
    EXPECT_EQ(music, (std::vector<vfs::MusicEntry>{{"Theme", "ogg"}, {"boss", "flac"}})) << what;
    EXPECT_EQ(v->read_music("Theme", "ogg"), "T") << what;
    // The extension asked for is matched without regard to case as well, not just the one in the
    // file name.
    EXPECT_EQ(v->read_music("Theme", "OGG"), "T") << what;
    EXPECT_EQ(v->read_music("Theme", "mp3"), std::nullopt) << what;
    EXPECT_EQ(v->read_music("theme", "ogg"), std::nullopt) << what;
    ASSERT_TRUE(v->read_module("world.tiles")) << what;
    EXPECT_EQ(v->read_module("world.tiles")->bytes, "INIT") << what;
    EXPECT_EQ(v->read_module("stub"), std::nullopt) << what;  // an editor stub, never loaded
    EXPECT_EQ(v->read_file("shaders/crt.fs"), "FS") << what;
    EXPECT_EQ(v->read_file("shaders/../main.lua"), std::nullopt) << what;
    // Maps: directly in maps/, the .tmj before the .json of the same name.
    EXPECT_EQ(v->map_names(), (std::vector<std::string>{"cave", "town"})) << what;
    ASSERT_TRUE(v->read_map("cave")) << what;
    // cave exists as both .tmj and .json; the bytes show that the .tmj was read, and its name is
    // listed just once.
    EXPECT_EQ(v->read_map("cave")->bytes, "CAVE") << what;
    EXPECT_EQ(v->read_map("cave")->rel, "maps/cave.tmj") << what;
    ASSERT_TRUE(v->read_map("town")) << what;
    EXPECT_EQ(v->read_map("town")->rel, "maps/town.json") << what;
    // These names fail for different reasons: world/deep exists but lies in a subfolder, notes has
    // no map extension, and "" would otherwise match maps/.tmj. The remaining ones are not plain
    // file names.
    for (const char* name : {"world/deep", "../main", "notes", "", ".", "..", "a\\b"})
      EXPECT_EQ(v->read_map(name), std::nullopt) << what << " " << name;
  }
}

}  // namespace

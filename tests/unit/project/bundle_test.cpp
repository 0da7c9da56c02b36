/*
 * Pins down the bundle format byte by byte, then the ways bundles are made and found. Small
 * helpers build the expected bytes independently of the serializer, so a change to the layout
 * shows up as a mismatch. The parser is fed reordered, truncated and randomly damaged input,
 * project folders are collected and read back through BundleBacked, and bundles are appended to a
 * runtime file and located again by their trailer. Parsing failures are compared by their exact
 * text.
 */
#include "project/bundle.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>

#include "support/temp_dir.hpp"
#include "project/data_files.hpp"
#include "project/vfs.hpp"

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

using namespace std::string_literals;

// Low byte first, whatever the host's byte order: u32(300) gives 2c 01 00 00.
std::string u32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string u64(uint64_t v) { return u32(uint32_t(v)) + u32(uint32_t(v >> 32)); }
std::string header(uint32_t version, uint32_t count) { return "POMKIBND" + u32(version) + u32(count); }
// One entry is a 32-bit name length, the name, a 64-bit data length and the data, with no padding
// or terminator. record("a", "1") is therefore 4 + 1 + 8 + 1 = 14 bytes.
std::string record(std::string_view name, std::string_view data) {
  return u32(uint32_t(name.size())) + std::string(name) + u64(data.size()) + std::string(data);
}

bundle::Bundle make(std::initializer_list<std::pair<std::string, std::string>> entries) {
  bundle::Bundle b;
  for (const auto& [n, d] : entries) b.insert(n, d);
  return b;
}

// Folds both outcomes into one string, so a case that unexpectedly parses shows up as "<parsed>"
// in the failed comparison.
std::string parse_error(std::string_view bytes) {
  auto r = bundle::Bundle::deserialize(bytes);
  return r ? "<parsed>" : r.error().display();
}

TEST(BundleFormat, EmptyBundleIsExactlySixteenBytesAndParsesBack) {
  const std::string bytes = bundle::Bundle{}.to_bytes();
  // Eight magic bytes, version 1 and count 0 make 16. The s suffix keeps the embedded zero bytes,
  // which a plain literal would end at.
  EXPECT_EQ(bytes, "POMKIBND\x01\0\0\0\0\0\0\0"s);
  auto back = bundle::Bundle::deserialize(bytes);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_TRUE(back->empty());
}

TEST(BundleFormat, RecordsAreLittleEndianAndSortedByteWise) {
  // Names chosen so byte order differs from insertion order and from a
  // signed-char comparison: '.' < '/' and a prefix comes first; 0xC3 sorts last.
  const bundle::Bundle b = make({{"\xC3\xA9t\xC3\xA9.lua", "E"}, {"a/b", ""}, {"a", "1"}, {"a.b", "xyz"}});
  const std::string expected = header(1, 4) + record("a", "1") + record("a.b", "xyz") + record("a/b", "") +
                               record("\xC3\xA9t\xC3\xA9.lua", "E");
  EXPECT_EQ(b.to_bytes(), expected);
  // Only payloads count, not names or length fields: 1 + 3 + 0 + 1 = 5.
  EXPECT_EQ(b.total_bytes(), 5u);

  // A 300-byte payload shows both length fields in little-endian order.
  const bundle::Bundle big = make({{"n", std::string(300, 'p')}});
  // Offset 16 skips the header, and 13 bytes cover the name length (4), the name "n" (1) and the
  // data length (8). 300 is 0x012c, hence 2c 01.
  EXPECT_EQ(big.to_bytes().substr(16, 13), "\x01\0\0\0n\x2c\x01\0\0\0\0\0\0"s);
}

TEST(BundleFormat, SameFilesInAnyOrderGiveIdenticalBytes) {
  std::vector<std::pair<std::string, std::string>> files = {
      {"main.lua", "m"}, {"lib/a.lua", "a"}, {"lib/b.lua", "b"}, {"sfx/x.wav", "x"}, {"sprites.png", "p"}};
  std::string first;
  std::mt19937 rng(7);
  for (int round = 0; round < 6; ++round) {
    std::shuffle(files.begin(), files.end(), rng);
    bundle::Bundle b;
    for (const auto& [n, d] : files) b.insert(n, d);
    // The first shuffled order sets the reference that the later rounds must reproduce.
    if (round == 0) first = b.to_bytes();
    EXPECT_EQ(b.to_bytes(), first);
  }
}

TEST(BundleFormat, FileAndMemoryForms) {
  TempDir dir;
  // Covers a payload of 70000 non-ASCII bytes and an empty one, so the file form is tested with
  // binary data and with zero length.
  const bundle::Bundle b = make({{"main.lua", "print(1)"}, {"sprites.png", std::string(70000, '\x89')}, {"x", ""}});
  ASSERT_TRUE(b.write_to_path(dir.path() / "g.pomki"));
  EXPECT_EQ(read_file(dir.path() / "g.pomki"), b.to_bytes());
  auto back = bundle::Bundle::load_from_path(dir.path() / "g.pomki");
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, b);

  auto missing = bundle::Bundle::load_from_path(dir.path() / "missing.pomki");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "No such file or directory");
  auto unwritable = b.write_to_path(dir.path() / "no/such/dir.pomki");
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error().display(), "No such file or directory");
}

TEST(BundleParse, AcceptsAnyOrderRepeatsAndTrailingBytes) {
  const std::string bytes = header(1, 3) + record("b", "1") + record("a", "2") + record("b", "3") + "trailing junk";
  bundle::Bundle::Cursor cursor{bytes};
  auto b = bundle::Bundle::deserialize(cursor);
  ASSERT_TRUE(b) << b.error().display();
  // For a repeated name the last record wins, so "b" ends as "3" and the three records leave two
  // entries.
  EXPECT_EQ(*b, make({{"a", "2"}, {"b", "3"}}));
  // The cursor stops right after the counted records, which lets a caller go on reading whatever
  // follows the bundle.
  EXPECT_EQ(bytes.substr(cursor.pos), "trailing junk");
}

TEST(BundleParse, RejectsBadInputWithTheDocumentedTexts) {
  // Each case runs through the memory parser and the file loader, which must agree on the text.
  // The magic is case-sensitive, and versions other than 1 are refused on both sides, 0 as well as
  // 2.
  struct Case {
    std::string bytes;
    const char* error;
  } cases[] = {
      {"POMKI", "failed to fill whole buffer"},
      {"", "failed to fill whole buffer"},
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, "not a pomki bundle"},
      {"pomkibnd" + u32(1) + u32(0), "not a pomki bundle"},
      {header(2, 0), "unsupported bundle version 2"},
      {header(0, 0), "unsupported bundle version 0"},
      {header(0xFFFFFFFF, 0), "unsupported bundle version 4294967295"},
      {header(1, 1) + record("bad\xff", "x"), "non-utf8 file name in bundle"},
      {header(1, 1) + record("\xC0\xAF", "x"), "non-utf8 file name in bundle"},  // overlong "/"
      // Declared lengths far past the end fail before anything is allocated.
      {header(1, 0xFFFFFFFF), "failed to fill whole buffer"},
      {header(1, 1) + u32(0xFFFFFFFF) + "n", "failed to fill whole buffer"},
      {header(1, 1) + u32(1) + "n" + u64(~uint64_t{0}) + "data", "failed to fill whole buffer"},
      {header(1, 1) + u32(1) + "n" + u64(uint64_t{1} << 62), "failed to fill whole buffer"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    EXPECT_EQ(parse_error(c.bytes), c.error) << testing::PrintToString(c.bytes);
    dir.write("case.pomki", c.bytes);
    auto from_file = bundle::Bundle::load_from_path(dir.path() / "case.pomki");
    EXPECT_EQ(from_file ? "<parsed>" : from_file.error().display(), c.error) << testing::PrintToString(c.bytes);
  }
}

TEST(BundleParse, TruncationInsideAnyFieldIsEndOfFile) {
  const std::string full = make({{"main.lua", "print('hi')"}, {"sfx/a.wav", "RIFF"}}).to_bytes();
  TempDir dir;
  // The header promises two records, so every shorter length has to fail, including 0 and the
  // clean cut at 16 bytes right after the header. Only the full length parses.
  for (size_t len = 0; len < full.size(); ++len) {
    const std::string cut = full.substr(0, len);
    EXPECT_EQ(parse_error(cut), "failed to fill whole buffer") << "length " << len;
    dir.write("cut.pomki", cut);
    auto r = bundle::Bundle::load_from_path(dir.path() / "cut.pomki");
    EXPECT_EQ(r ? "<parsed>" : r.error().display(), "failed to fill whole buffer") << "length " << len;
  }
  EXPECT_EQ(parse_error(full), "<parsed>");
}

// A bounded random mutation run over the parser: every outcome is either a
// documented error or a bundle that survives a round trip.
TEST(BundleParse, RandomMutationsNeverCrashOrMisreport) {
  const std::string seed_bytes =
      make({{"main.lua", "print('hi')"}, {"lib/a.lua", "return 1"}, {"sfx/a.wav", "RIFF...."}, {"e", ""}}).to_bytes();
  // The version error contains the number found, so it is matched by prefix further down instead
  // of being listed here.
  const std::vector<std::string> allowed = {"not a pomki bundle", "non-utf8 file name in bundle",
                                            "failed to fill whole buffer"};
  // The fixed seed makes a failing iteration repeatable.
  std::mt19937_64 rng(20261221);
  int parsed = 0;
  for (int iter = 0; iter < 20000; ++iter) {
    std::string b = seed_bytes;
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      // An earlier edit may have emptied the string, and a modulo by zero would be undefined, so
      // the position then falls back to 0.
      const size_t at = b.empty() ? 0 : rng() % b.size();
      switch (rng() % 5) {
        case 0: if (!b.empty()) b[at] = char(rng()); break;
        case 1: b.resize(at); break;
        case 2: b.insert(at, 1, char(rng())); break;
        case 3: if (!b.empty()) b.erase(at, 1 + rng() % 8); break;
        case 4: {  // plant a random 32- or 64-bit length
          const std::string v = (rng() & 1) ? u32(uint32_t(rng())) : u64(rng());
          // replace() clamps the removed length at the end of the string, so a value planted near
          // the end can make the input longer. A start beyond the end would throw, hence the min.
          b.replace(std::min(at, b.size()), v.size(), v);
          break;
        }
      }
    }
    auto r = bundle::Bundle::deserialize(b);
    if (r) {
      ++parsed;
      auto again = bundle::Bundle::deserialize(r->to_bytes());
      ASSERT_TRUE(again);
      // Bundles are compared, not bytes, because accepted input may hold repeats, another order or
      // trailing bytes that serializing again does not reproduce.
      ASSERT_EQ(*again, *r);
      continue;
    }
    const std::string& text = r.error().display();
    const bool known = std::find(allowed.begin(), allowed.end(), text) != allowed.end() ||
                       text.starts_with("unsupported bundle version ");
    ASSERT_TRUE(known) << text;
  }
  // Guards the test itself: if no mutation ever parsed, the round trip above would never have been
  // exercised.
  EXPECT_GT(parsed, 0);
}

// Gives each test an empty temporary directory with the project in its "game" subfolder. dir must
// stay declared before root, because members are initialized in that order and root is built from
// dir. names() returns entries in the bundle's own order, so expected lists are written sorted by
// bytes.
class Project : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path root = dir.path() / "game";
  void put(const std::string& rel, std::string_view content) { dir.write("game/" + rel, content); }
  std::vector<std::string> names(const bundle::Bundle& b) {
    std::vector<std::string> out;
    for (const auto& [n, d] : b.entries()) out.push_back(n);
    return out;
  }
};

TEST_F(Project, CollectsOnlyTheGamesFiles) {
  // The entry script is stored as main.lua whatever its name, and is kept even with a stub marker.
  // In lib-like folders a stub is dropped, also when blank lines and spaces come before ---@meta.
  put("game.lua", "---@meta\nthe entry script is never tested for a stub");
  put("lib/enemy.lua", "return {}");
  put("a/b/deep.lua", "return 2");
  put("meta/pomki.lua", "\n\n  ---@meta\n");
  put(".hidden/x.lua", "x");
  put("sprites.png", "PNG");
  put("other.png", "x");
  put("data.json", "{}");
  put("sfx/jump.wav", "J");
  // Sound extensions must be lower case and directly in sfx/, so this file and the nested one are
  // left out. Music accepts either case, which is why Theme.OGG is kept.
  put("sfx/Jump.WAV", "U");
  put("sfx/nested/deep.wav", "N");
  put("shaders/crt.fs", "FS");
  put("shaders/crt.vs", "VS");
  put("shaders/crt.glsl", "G");
  put("music/Theme.OGG", "T");
  put("music/b.flac", "F");
  put("music/notes.txt", "x");

  auto b = bundle::Bundle::from_project(root / "game.lua");
  ASSERT_TRUE(b) << b.error().display();
  EXPECT_EQ(names(*b), (std::vector<std::string>{"a/b/deep.lua", "lib/enemy.lua", "main.lua", "music/Theme.OGG",
                                                 "music/b.flac", "sfx/jump.wav", "shaders/crt.fs", "shaders/crt.vs",
                                                 "sprites.png"}));
  EXPECT_EQ(*b->find("main.lua"), "---@meta\nthe entry script is never tested for a stub");

  // The bundle plays the same through BundleBacked as the directory does.
  vfs::BundleBacked v(std::make_shared<bundle::Bundle>(*b));
  // The lookup asks for "ogg" while the stored name ends in .OGG, so the extension is matched
  // without regard to case.
  EXPECT_EQ(v.read_music("Theme", "ogg"), "T");
  EXPECT_EQ(v.read_module("lib.enemy")->bytes, "return {}");
}

TEST_F(Project, CarriesTheDataFolderAtAnyDepthAndReadsItBack) {
  put("main.lua", "");
  put("data/levels.json", "[1]");
  // The explicit length keeps the leading zero byte, so the test would notice data being cut off
  // as a C string.
  put("data/world/a/b.bin", std::string("\0\xff", 2));
  put("data/.cache/x", "hidden");
  put("data/.notes", "hidden");
  // Entries are files only, so an empty directory leaves no trace in the bundle.
  fs::create_directories(root / "data/empty");
  put("outside.txt", "x");

  auto b = bundle::Bundle::from_project(root / "main.lua");
  ASSERT_TRUE(b) << b.error().display();
  EXPECT_EQ(names(*b), (std::vector<std::string>{"data/levels.json", "data/world/a/b.bin", "main.lua"}));
  // Written and read again by the reader, which is unchanged: the entries are
  // plain named files, as in bundles written before the folder was carried.
  auto back = bundle::Bundle::deserialize(b->to_bytes());
  ASSERT_TRUE(back) << back.error().display();
  vfs::BundleBacked v(std::make_shared<bundle::Bundle>(*back));
  EXPECT_EQ(data_files::read(v, "data/levels.json").value(), "[1]");
  EXPECT_EQ(data_files::read(v, "data/world/a/b.bin").value(), std::string("\0\xff", 2));
  EXPECT_EQ(data_files::read(v, "data/missing").error().display(), "no file \"data/missing\" in the project");
  EXPECT_FALSE(data_files::read(v, "main.lua"));
}

TEST_F(Project, CarriesTheMapsAndReadsThemBack) {
  put("main.lua", "");
  // Maps are taken as .tmj or .json; the .tmx and .tsj files beside them are left out. map_names()
  // then gives the names without folder or extension.
  put("maps/cave.tmj", "{\"cave\": 1}");
  put("maps/town.json", "{}");
  put("maps/sketch.tmx", "<map/>");
  put("maps/trees.tsj", "{}");

  auto b = bundle::Bundle::from_project(root / "main.lua");
  ASSERT_TRUE(b) << b.error().display();
  EXPECT_EQ(names(*b), (std::vector<std::string>{"main.lua", "maps/cave.tmj", "maps/town.json"}));
  auto back = bundle::Bundle::deserialize(b->to_bytes());
  ASSERT_TRUE(back) << back.error().display();
  vfs::BundleBacked v(std::make_shared<bundle::Bundle>(*back));
  EXPECT_EQ(v.map_names(), (std::vector<std::string>{"cave", "town"}));
  EXPECT_EQ(v.read_map("cave")->bytes, "{\"cave\": 1}");
}

TEST_F(Project, EntryScriptIsStoredOnceAsMainEvenBesideAnotherMainLua) {
  // Two files compete for the name main.lua. The script passed in wins and the other one is
  // dropped, not stored under a second name.
  put("game.lua", "GAME");
  put("main.lua", "OTHER MAIN");
  auto b = bundle::Bundle::from_project(root / "game.lua");
  ASSERT_TRUE(b) << b.error().display();
  EXPECT_EQ(names(*b), std::vector<std::string>{"main.lua"});
  EXPECT_EQ(*b->find("main.lua"), "GAME");

  // A relative script path without a directory part collects the current directory.
  const fs::path old = fs::current_path();
  fs::current_path(root);
  auto here = bundle::Bundle::from_project("main.lua");
  // Restored before the assertion, because a failing ASSERT returns at once and would leave later
  // tests in the wrong directory.
  fs::current_path(old);
  ASSERT_TRUE(here) << here.error().display();
  EXPECT_EQ(names(*here), (std::vector<std::string>{"game.lua", "main.lua"}));
  EXPECT_EQ(*here->find("main.lua"), "OTHER MAIN");
}

TEST_F(Project, ReadFailuresEndTheCollection) {
  auto missing = bundle::Bundle::from_project(root / "main.lua");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().display().find("No such file or directory"), std::string::npos);

  // A directory where a sound should be cannot be read as one.
  put("main.lua", "x");
  // The name matches what is collected from sfx/, so the failed read must surface as an error
  // instead of the entry being skipped.
  fs::create_directories(root / "sfx/odd.wav");
  auto odd = bundle::Bundle::from_project(root / "main.lua");
  ASSERT_FALSE(odd);
  EXPECT_NE(odd.error().display().find("Is a directory"), std::string::npos) << odd.error().display();
}

// Keeps the permission, set-id and sticky bits and masks off the file type, so results compare
// directly with octal modes.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(Fuse, AppendsBundleAndTrailerToACopyOfTheRuntime) {
  TempDir dir;
  // The literal is split because E is a hex digit and would otherwise be taken into the \x7f
  // escape.
  const fs::path runtime = dir.write("runtime", "\x7f" "ELF runtime bytes");
  fs::permissions(runtime, fs::perms::owner_read | fs::perms::group_read);  // 0440
  const bundle::Bundle b = make({{"main.lua", "print('fused')"}});
  // The existing output is longer than nothing and read-only, so fusing has to replace it without
  // depending on write permission for the old file.
  const fs::path out = dir.write("game", "an older, longer output that must be replaced entirely");
  fs::permissions(out, fs::perms::owner_read);

  // A strict umask must not take the execute bits away from the game.
  const mode_t old_mask = umask(077);
  const Status fused = b.fuse(runtime, out);
  // The umask belongs to the whole process, so it is put back before an assertion can leave the
  // test. With 077 applied, a requested 0755 would have come out as 0700.
  umask(old_mask);
  ASSERT_TRUE(fused) << fused.error().display();
  const std::string bytes = read_file(out);
  const std::string serial = b.to_bytes();
  // The layout is runtime, bundle, 64-bit bundle length, then eight magic bytes. A reader can
  // start from the end of the file without knowing the runtime's size.
  EXPECT_EQ(bytes, "\x7f" "ELF runtime bytes" + serial + u64(serial.size()) + "POMKIEXE");
  EXPECT_EQ(mode_of(out), 0755u);
  EXPECT_EQ(mode_of(runtime), 0440u);
  auto loaded = bundle::Bundle::load_fused(out);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, b);

  // Fusing onto its own output replaces the old bundle rather than stacking on it.
  const bundle::Bundle other = make({{"main.lua", "print('again')"}});
  ASSERT_TRUE(other.fuse(runtime, out));
  EXPECT_EQ(bundle::Bundle::load_fused(out), other);
  EXPECT_EQ(bundle::Bundle::load_fused(runtime), std::nullopt);

  auto failed = b.fuse(dir.path() / "missing", dir.path() / "x");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "No such file or directory");
  // A failed fuse must not leave an output file behind.
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

TEST(Fuse, TrailerEdgeCasesCarryNoBundle) {
  const std::string serial = make({{"main.lua", "x"}}).to_bytes();
  const std::string bad_version = header(2, 0);
  // Builds a fused file whose stated bundle length can differ from the true one; without len the
  // trailer is correct.
  const auto fused = [](std::string runtime, std::string bundle, std::optional<uint64_t> len = {}) {
    return runtime + bundle + u64(len.value_or(bundle.size())) + "POMKIEXE";
  };
  // The trailer takes 16 bytes and at least one runtime byte must come before the bundle. A length
  // one short makes the bundle start at its second byte, so its magic no longer matches. The huge
  // length would wrap if 16 were added to it: the sum is 15 in 64 bits.
  struct Case {
    const char* what;
    std::string file;
    bool has_bundle;
  } cases[] = {
      {"empty file", "", false},
      {"shorter than a trailer", "POMKIEXE", false},
      {"exactly a trailer", u64(0) + "POMKIEXE", false},
      {"no runtime byte before the bundle", fused("", serial), false},
      {"one runtime byte", fused("R", serial), true},
      {"length past the start", fused("R", serial, serial.size() + 2), false},
      {"huge length", fused("R", serial, ~uint64_t{0}), false},
      {"bad trailer magic", "R" + serial + u64(serial.size()) + "POMKIEXF", false},
      {"bad embedded version", fused("runtime", bad_version), false},
      {"length one short", fused("runtime", serial, serial.size() - 1), false},
      {"plain executable", std::string(4096, '\x7f'), false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const fs::path p = dir.write("exe", c.file);
    EXPECT_EQ(bundle::Bundle::load_fused(p).has_value(), c.has_bundle) << c.what;
  }
  // A file that cannot be opened gives nullopt, just like one without a bundle, so callers get no
  // separate error.
  EXPECT_EQ(bundle::Bundle::load_fused(dir.path() / "missing"), std::nullopt);
  // The test program itself is a plain executable.
  EXPECT_EQ(bundle::Bundle::load_from_current_exe(), std::nullopt);
}

}  // namespace

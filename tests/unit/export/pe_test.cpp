/*
 * Checks the change that makes a Windows program start without a console: one 16-bit field in the
 * PE header is set to the GUI subsystem. The tests build tiny images by hand, patch them in
 * memory, and then patch files that hold a runtime with a game fused behind it. Two things must
 * hold throughout: a refused image stays byte for byte the same, and the header is looked for only
 * within the runtime, never in the game's bytes.
 */
#include "export/pe.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "project/bundle.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

// PE fields are little-endian: 0x8664 is stored as 64 86. The helpers write bytes one at a time,
// so the result does not depend on the host's byte order.
void put_u16(std::string& b, size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void put_u32(std::string& b, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
// The casts keep a byte above 0x7F from being sign-extended and spoiling the other half.
std::uint16_t get_u16(const std::string& b, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// A minimal PE32+ image: DOS header with e_lfanew, "PE\0\0", a file header for
// x86-64 and an optional header asking for the console subsystem (3).
std::string tiny_pe(std::uint32_t lfanew = 0x80) {
  // The 24 bytes are the 4-byte signature and the 20-byte file header, followed by 240 bytes of
  // optional header. With the default offset the image is 128 + 264 = 392 bytes long.
  std::string b(lfanew + 24 + 240, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  put_u32(b, 0x3C, lfanew);
  b.replace(lfanew, 4, std::string("PE\0\0", 4));
  put_u16(b, lfanew + 4, 0x8664);      // Machine
  put_u16(b, lfanew + 4 + 16, 240);    // SizeOfOptionalHeader
  put_u16(b, lfanew + 24, 0x20B);      // PE32+ magic
  put_u16(b, lfanew + 24 + 68, 3);     // Subsystem: console
  put_u16(b, lfanew + 24 + 70, 0x8160);  // DllCharacteristics, must stay
  return b;
}

}  // namespace

TEST(PePatch, SetsOnlyTheSubsystemField) {
  // 0x40 puts the signature right behind the 64-byte DOS header. Three offsets show that the
  // position is read from the image and not assumed.
  for (std::uint32_t lfanew : {0x40u, 0x80u, 0xF8u}) {
    const std::string before = tiny_pe(lfanew);
    std::string image = before;
    ASSERT_TRUE(pe::set_gui_subsystem(image, "game.exe")) << lfanew;
    // The field lies at 24 + 68 = 92 bytes past the signature's start, and 2 means the Windows GUI
    // subsystem.
    EXPECT_EQ(get_u16(image, lfanew + 92), 2) << lfanew;
    ASSERT_EQ(image.size(), before.size());
    // Every byte outside the two of the field is compared, which covers the DllCharacteristics
    // directly behind it.
    for (size_t i = 0; i < image.size(); ++i)
      if (i != lfanew + 92 && i != lfanew + 93) ASSERT_EQ(image[i], before[i]) << "byte " << i;
  }
}

TEST(PePatch, RefusesWhatIsNoPeImage) {
  std::string not_mz = tiny_pe();
  not_mz[0] = 'Z';
  std::string bad_signature = tiny_pe();
  // This is the E of "PE", so the offset is good and only the signature is wrong.
  bad_signature[0x81] = 'X';
  // The offset 0x80 is 128, past the end of these 100 bytes.
  std::string offset_past_end(100, '\0');
  offset_past_end[0] = 'M';
  offset_past_end[1] = 'Z';
  put_u32(offset_past_end, 0x3C, 0x80);
  std::string huge_offset = tiny_pe();
  // Adding 4 to this offset in 32 bits would wrap round to 2 and pass a bounds check.
  put_u32(huge_offset, 0x3C, 0xFFFFFFFE);
  std::string signature_at_end = tiny_pe().substr(0, 0x84);  // "PE\0\0" is the last 4 bytes
  // The field takes bytes 92 and 93 past the signature, so this cut keeps its first byte and loses
  // the second.
  std::string cut_before_field = tiny_pe().substr(0, 0x80 + 93);
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // The short case is 63 bytes, one less than a DOS header, so the offset stored in its last four
  // bytes is incomplete.
  const Case cases[] = {
      {"empty", "", "x.exe is not a PE file (missing MZ header)"},
      {"short MZ", "MZ" + std::string(61, '\0'), "x.exe is not a PE file (missing MZ header)"},
      {"no MZ", not_mz, "x.exe is not a PE file (missing MZ header)"},
      {"bad signature", bad_signature, "x.exe missing PE signature at offset 0x80"},
      {"offset past end", offset_past_end, "x.exe missing PE signature at offset 0x80"},
      {"huge offset", huge_offset, "x.exe missing PE signature at offset 0xfffffffe"},
      {"signature at end", signature_at_end, "x.exe truncated before PE Optional Header subsystem field"},
      {"cut before field", cut_before_field, "x.exe truncated before PE Optional Header subsystem field"},
  };
  for (const Case& c : cases) {
    std::string image = c.bytes;
    Status s = pe::set_gui_subsystem(image, "x.exe");
    ASSERT_FALSE(s) << c.what;
    EXPECT_EQ(s.error().display(), c.message) << c.what;
    EXPECT_EQ(image, c.bytes) << c.what << ": a refused image is left alone";
  }
}

TEST(PePatch, FieldEndingExactlyAtFileEndIsPatched) {
  // The image is 128 + 94 = 222 bytes and the field takes the last two, so a bounds check that is
  // one too strict would fail here.
  std::string image = tiny_pe().substr(0, 0x80 + 94);
  ASSERT_TRUE(pe::set_gui_subsystem(image, "x.exe"));
  EXPECT_EQ(get_u16(image, 0x80 + 92), 2);
}

TEST(PePatch, FusedFileKeepsItsModeAndItsGame) {
  TempDir dir;
  const fs::path runtime = dir.write("runtime.exe", tiny_pe());
  bundle::Bundle game;
  game.insert("main.lua", "function _draw() end");
  const fs::path exe = dir.path() / "game.exe";
  ASSERT_TRUE(game.fuse(runtime, exe));
  ASSERT_TRUE(pe::patch_windows_subsystem_to_gui(exe));
  const std::string bytes = read_file(exe);
  EXPECT_EQ(get_u16(bytes, 0x80 + 92), 2);
  // Writing the patched bytes must not cost the program its execute bits.
  EXPECT_EQ(fs::status(exe).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
  // The game is read back from the patched file, which shows that its data and the trailer
  // survived.
  auto found = bundle::Bundle::load_fused(exe);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, game);
}

TEST(PePatch, AShortRuntimeIsRefusedWhateverTheGameAfterIt) {
  // A runtime of 0x84 bytes ends with its PE signature; one of 2 bytes is
  // only "MZ". The game fused after either is long enough to hold the field.
  const struct {
    std::string runtime;
    std::string message;
  } cases[] = {
      {tiny_pe().substr(0, 0x84), " truncated before PE Optional Header subsystem field"},
      {"MZ", " is not a PE file (missing MZ header)"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path runtime = dir.write("runtime.exe", c.runtime);
    bundle::Bundle game;
    game.insert("main.lua", std::string(400, '-'));
    const fs::path exe = dir.path() / "game.exe";
    ASSERT_TRUE(game.fuse(runtime, exe));
    // With the 0x84-byte runtime the field would lie at 128 + 92 = 220, while the runtime ends at
    // 132. A check against the whole file's length would pass and overwrite two bytes behind the
    // runtime.
    const std::string before = read_file(exe);
    Status s = pe::patch_windows_subsystem_to_gui(exe);
    ASSERT_FALSE(s) << c.runtime.size();
    EXPECT_EQ(s.error().display(), exe.string() + c.message);
    EXPECT_EQ(read_file(exe), before) << "the game is not written";
  }
}

TEST(FusedRuntimeSize, WithoutATrailerIsTheWholeFile) {
  EXPECT_EQ(bundle::fused_runtime_size(""), 0u);
  EXPECT_EQ(bundle::fused_runtime_size(tiny_pe()), tiny_pe().size());
  // A trailer claiming more bytes than precede it is no trailer.
  std::string lying = "MZ" + std::string(8, '\xff') + "POMKIEXE";
  // Eight 0xFF bytes are the largest 64-bit length. Adding the 16 trailer bytes would wrap round
  // to 15, which is less than the file's 18, so the check must not overflow.
  EXPECT_EQ(bundle::fused_runtime_size(lying), lying.size());
  bundle::Bundle game;
  game.insert("main.lua", "x");
  TempDir dir;
  ASSERT_TRUE(game.fuse(dir.write("r.exe", "MZ"), dir.path() / "g.exe"));
  // Only the two bytes of "MZ" belong to the runtime; the game and the trailer are not counted.
  EXPECT_EQ(bundle::fused_runtime_size(read_file(dir.path() / "g.exe")), 2u);
}

TEST(PePatch, FileErrorsNameTheFile) {
  TempDir dir;
  const fs::path missing = dir.path() / "gone.exe";
  Status s = pe::patch_windows_subsystem_to_gui(missing);
  ASSERT_FALSE(s);
  // The message names the step and the path, then gives the system's reason.
  EXPECT_EQ(s.error().display(), "reading " + missing.string() + " for PE patch: No such file or directory");
  const fs::path text = dir.write("readme.exe", "hello");
  s = pe::patch_windows_subsystem_to_gui(text);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().display(), text.string() + " is not a PE file (missing MZ header)");
  // The refusal comes before any write, so the file keeps its content.
  EXPECT_EQ(read_file(text), "hello");
}

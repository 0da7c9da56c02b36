// `pomki export` as a user runs it: every artifact unpacked with the system's
// unzip and checked, the Linux game started from its zip, templates made on
// the spot, downloads only from 127.0.0.1.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/sha256.hpp"
#include "export/icns.hpp"
#include "export/icon.hpp"
#include "project/bundle.hpp"
#include "support/archive_maker.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/http_server.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// The first export test compares the whole of out.txt with this text, so a game that starts but
// never reaches the point of writing it fails there.
const char* MARKER = "played from bundle after 3 frames";

// A port on 127.0.0.1 that nothing listens on: bound once, then released.
int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so sin_port stays 0 and bind() lets the kernel pick a free port.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value and do not compile in
  // a function that returns one. The same holds for the other helpers here that return something.
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
  // Reads back the port the kernel picked; addr held 0 until this call.
  EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  ::close(fd);
  // The socket address keeps the port in network byte order, while the callers print it as a plain
  // number in a URL.
  return ntohs(addr.sin_port);
}

// A workspace: the project folder, an empty per-user cache, an own temporary
// area (to see that nothing is left in it) and a template base no one answers.
struct Workspace {
  TempDir tmp;
  // Picked once per workspace, so the address handed to pomki in options() and the one the tests
  // expect in its warnings are the same. A call to closed_port() at each use could give two
  // different numbers.
  int port = closed_port();
  fs::path project() const { return tmp.path() / "snake"; }
  fs::path scratch() const { return tmp.path() / "tmp"; }
  fs::path cache() const { return tmp.path() / "cache"; }

  // The view may point into a temporary made for the default argument. That lives until the
  // constructor call is over, long enough for the write below, but the view must not be kept in a
  // member.
  explicit Workspace(std::string_view main_lua = read_fixture("bundle/game/main.lua")) {
    tmp.write("snake/main.lua", main_lua);
    fs::create_directories(scratch());
  }
  ProcessOptions options() const {
    ProcessOptions o;
    o.env["NO_COLOR"] = "1";
    o.env["DISPLAY"] = std::nullopt;
    o.env["XDG_CACHE_HOME"] = cache().string();
    o.env["TMPDIR"] = scratch().string();
    // A run that does not find its template in the cache or on the command line turns to this
    // address and is refused at once, so the tests neither wait for nor depend on a real release
    // host.
    o.env["POMKI_TEMPLATE_BASE"] = "http://127.0.0.1:" + std::to_string(port);
    // Relative paths in the arguments and in pomki's messages start from the project folder: `-o
    // out/w.zip` lands in snake/out, and `../custom.html` names a file beside snake.
    o.cwd = project();
    return o;
  }
  // Names no script, so what is exported is the main.lua of the working directory. Tests that
  // export another script name it in a direct run_pomki() call with the same options().
  ProcessResult exp(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"export"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_pomki(argv, options());
  }
  bool scratch_empty() const { return testing_support::leftovers(scratch()).empty(); }
  // The expected content, read from the project folder at the moment of the call. Write the
  // project's files before calling it. If reading fails, the test is marked failed and goes on
  // with an empty bundle.
  bundle::Bundle project_bundle() const {
    auto b = bundle::Bundle::from_project(project() / "main.lua");
    EXPECT_TRUE(b);
    return b ? *b : bundle::Bundle{};
  }
};

// `-Z1` prints one bare name a line, and splitting at newlines alone keeps names with spaces
// whole, as in "Tom & Jerry's <Game>.app". The result is sorted, so expected lists must be written
// in byte order, whatever the order inside the archive.
std::vector<std::string> zip_names(const fs::path& zip) {
  auto r = run_process({"/usr/bin/unzip", "-Z1", zip.string()});
  EXPECT_EQ(r.status, 0) << zip << ": " << r.err;
  std::vector<std::string> names;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) names.push_back(line);
  std::sort(names.begin(), names.end());
  return names;
}

// A failed ASSERT returns from this helper only: the calling test is marked failed but carries on
// with its next line.
void unzip(const fs::path& zip, const fs::path& dest) {
  auto r = run_process({"/usr/bin/unzip", "-q", zip.string(), "-d", dest.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  // Drops the file type and the set-id and sticky bits: a regular file with st_mode 0100755 gives
  // 0755.
  return st.st_mode & 0777;
}

std::time_t mtime_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mtime;
}

// directory_iterator promises no order, hence the sort. It does not go into subfolders but does
// list hidden files, so a stray dot file makes an exact comparison fail.
std::vector<std::string> sorted_dir(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The bundle fused onto an executable, checked to follow the runtime's bytes.
bundle::Bundle fused_game(const fs::path& exe, const std::string& runtime_prefix) {
  // Two separate checks: the file must begin with the runtime byte for byte, and the bundle must
  // be found in the finished executable by the loader itself. Pass the runtime as it should look
  // after export, including patches to its header.
  const std::string bytes = read_file(exe);
  EXPECT_TRUE(bytes.starts_with(runtime_prefix)) << exe;
  auto found = bundle::Bundle::load_fused(exe);
  EXPECT_TRUE(found.has_value()) << exe;
  return found ? *found : bundle::Bundle{};
}

// The section names readelf lists for an executable, one a line.
std::string section_names(const fs::path& exe) {
  // `-W` keeps each section on one line. The whole table is returned, so callers search it for a
  // part of a name such as ".debug".
  auto r = run_process({"/usr/bin/readelf", "-W", "-S", exe.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

}  // namespace

TEST(Export, AllWithoutNetworkWritesTheHostZipAndTheBundle) {
  Workspace w;
  // Taken before the export, as the lower bound for the time stamp of the unpacked game.
  const std::time_t start = std::time(nullptr);
  auto r = w.exp({});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string base = "http://127.0.0.1:" + std::to_string(w.port) + "/v0.6.1/pomki-0.6.1-";
  // The prefixes stop before the reason for the failed download, so the wording of the network
  // error is not tied down here. The file names do count: macOS and web ask for a .tar.gz, Windows
  // for a .zip.
  for (const std::string& skipped : {"macos: downloading " + base + "macos-aarch64.tar.gz: ",
                                     "windows: downloading " + base + "windows-x86_64.zip: ",
                                     "web: downloading " + base + "wasm.tar.gz: "})
    EXPECT_NE(r.err.find("[pomki] skipping " + skipped), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("If this version isn't published, pass --template-path or --template-url.\n"),
            std::string::npos);
  // This pomki, built from source, needs more than a player's machine has:
  // the Linux template was asked for first, and without it the warning says so.
  EXPECT_NE(r.err.find("[pomki] no linux runtime template (downloading " + base + "linux-x86_64.tar.gz: "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("the linux game is fused onto this pomki, a build that needs these libraries on the player's "
                       "machine: "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("libstdc++.so.6"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("[pomki] wrote export/snake-linux.zip (target: linux, host fuse, 1 game file(s), "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("[pomki] wrote export/snake.pomki (1 file(s), "), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("[pomki] export ready at export/\n")) << r.out;

  const fs::path out = w.project() / "export";
  EXPECT_EQ(sorted_dir(out), (std::vector<std::string>{"snake-linux.zip", "snake.pomki"}));
  EXPECT_TRUE(w.scratch_empty()) << "staging and download folders are removed";
  // A failed download must not leave a folder in the template's place in the cache.
  EXPECT_FALSE(fs::exists(w.cache() / "pomki" / "templates" / "0.6.1" / "macos"));
  auto file = bundle::Bundle::load_from_path(out / "snake.pomki");
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, w.project_bundle());

  // The zip, unpacked in a folder of its own, starts its game with no arguments.
  EXPECT_EQ(zip_names(out / "snake-linux.zip"), (std::vector<std::string>{"snake"}));
  TempDir player;
  unzip(out / "snake-linux.zip", player.path());
  const fs::path exe = player.path() / "snake";
  EXPECT_EQ(mode_of(exe), 0755u);
  // Zip's basic time stamps count in steps of two seconds, so the time may come back rounded: a
  // start at second 101 can be stored as 100, and 100 + 2 still passes. The upper bound has the
  // same slack.
  EXPECT_GE(mtime_of(exe) + 2, start);
  EXPECT_LE(mtime_of(exe), std::time(nullptr) + 2);
  // This pomki without its debug information, the game after it.
  auto fused = bundle::Bundle::load_fused(exe);
  ASSERT_TRUE(fused.has_value());
  EXPECT_EQ(*fused, w.project_bundle());
  EXPECT_EQ(section_names(exe).find(".debug"), std::string::npos) << section_names(exe);
  // Guards the check above: if the tested pomki had no debug sections to begin with, finding none
  // in the exported game would prove nothing.
  EXPECT_NE(section_names(POMKI_EXE).find(".debug_info"), std::string::npos) << "the test build carries debug info";
  // Holds even though the game was added at the end, because the debug sections taken out weigh
  // far more than this small bundle.
  EXPECT_LT(fs::file_size(exe), fs::file_size(POMKI_EXE));
  auto played = run_process({exe.string()}, game_options(player));
  EXPECT_EQ(played.status, 0) << played.err;
  EXPECT_EQ(read_file(player.path() / "out.txt"), MARKER);
}

namespace {

// A sheet of two 16-pixel tiles: red, then green.
std::string two_tile_sheet() {
  std::string rgba;
  // Row by row, four bytes a pixel: 16 * 32 * 4 = 2048 bytes, with x < 16 choosing the left tile.
  // The explicit length 4 is needed because the green pixel begins with a zero byte, which would
  // end an ordinary C string.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) rgba += x < 16 ? std::string("\xff\x00\x00\xff", 4) : std::string("\x00\xff\x00\xff", 4);
  auto png = icon::encode_png(rgba, 32, 16);
  EXPECT_TRUE(png);
  return png ? *png : std::string();
}

// key=value lines of a property list read by Python's XML parser; a boolean
// shows as its element's name.
std::string plist_pairs(const fs::path& plist) {
  // Children of the dict alternate between key and value, so even and odd items are paired: a key
  // A followed by a string b prints "A=b", and one followed by an empty true element prints
  // "A=true". The parser undoes XML escapes, so names compare in plain form. A failed assert ends
  // Python with a non-zero status, which the check below catches.
  const std::string script =
      "import sys, xml.etree.ElementTree as ET\n"
      "root = ET.parse(sys.argv[1]).getroot()\n"
      "assert root.tag == 'plist' and root.get('version') == '1.0', root.tag\n"
      "(d,) = list(root)\n"
      "items = list(d)\n"
      "for k, v in zip(items[0::2], items[1::2]):\n"
      "    assert k.tag == 'key', k.tag\n"
      "    print(k.text + '=' + (v.text if v.tag == 'string' else v.tag))\n";
  // The path travels as sys.argv[1] and is not pasted into the script, so the quotes, spaces and
  // angle brackets of the application's name need no escaping.
  auto r = run_process({"/usr/bin/python3", "-c", script, plist.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

}  // namespace

TEST(Export, LinuxGameOfASourceBuildComesFromTheLinuxTemplate) {
  Workspace w;
  // A cached Linux runtime template of this version.
  const std::string runtime = "#!/bin/sh\necho the linux release runtime\n";
  // The runtime sits in a subfolder here and directly under linux/ in RefusedRequestsWriteNothing:
  // both layouts must be found. It is a shell script, so this also covers a runtime that is no ELF
  // file.
  w.tmp.write("cache/pomki/templates/0.6.1/linux/dist/pomki", runtime);
  auto r = w.exp({"--target", "linux"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Without the words "host fuse", which the first test sees when no Linux template can be had and
  // the running pomki serves as runtime.
  EXPECT_NE(r.out.find("[pomki] wrote snake-linux.zip (target: linux, 1 game file(s), "), std::string::npos) << r.out;
  TempDir x;
  unzip(w.project() / "snake-linux.zip", x.path());
  EXPECT_EQ(fused_game(x.path() / "snake", runtime), w.project_bundle());
}

TEST(Export, MacosApplicationFromATemplateArchive) {
  // The name holds characters that XML must escape and that do not suit a file name. The
  // application folder and the property list keep it as it is; the zip and the executable use
  // tom-jerry-s-game, where each run of other characters becomes one dash and none is left at the
  // end.
  Workspace w(R"(function _config() return {name = "Tom & Jerry's <Game>", game_id = "com.example.tom", icon = 2} end
function _draw() end
)");
  // The sheet ships with the game as well as giving the icon, hence the "2 game file(s)" expected
  // below.
  w.tmp.write("snake/sprites.png", two_tile_sheet());
  const std::string runtime = "#!/bin/sh\necho the macOS runtime\n";
  write_archive(w.tmp.path() / "mac.tar.gz",
                {dir_entry("dist/"), dir_entry("dist/bin/"), file_entry("dist/bin/pomki", runtime, 0755)},
                ArchiveFormat::TarGz);
  auto r = w.exp({"--target", "macos", "--template-path", (w.tmp.path() / "mac.tar.gz").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const fs::path zip = w.project() / "tom-jerry-s-game-macos.zip";
  EXPECT_NE(r.out.find("[pomki] wrote tom-jerry-s-game-macos.zip (target: macos, 2 game file(s), "), std::string::npos)
      << r.out;
  EXPECT_TRUE(w.scratch_empty());

  const std::string app = "Tom & Jerry's <Game>.app/Contents/";
  EXPECT_EQ(zip_names(zip), (std::vector<std::string>{app + "Info.plist", app + "MacOS/tom-jerry-s-game",
                                                      app + "PkgInfo", app + "Resources/AppIcon.icns"}));
  TempDir x;
  unzip(zip, x.path());
  const fs::path contents = x.path() / app;
  EXPECT_EQ(mode_of(contents / "MacOS" / "tom-jerry-s-game"), 0755u);
  EXPECT_EQ(fused_game(contents / "MacOS" / "tom-jerry-s-game", runtime), w.project_bundle());
  EXPECT_EQ(read_file(contents / "PkgInfo"), "APPL????");
  // Compared as one text, so the order of the keys counts too. The identifier is the game_id from
  // _config().
  EXPECT_EQ(plist_pairs(contents / "Info.plist"),
            "CFBundleDevelopmentRegion=en\n"
            "CFBundleDisplayName=Tom & Jerry's <Game>\n"
            "CFBundleExecutable=tom-jerry-s-game\n"
            "CFBundleIconFile=AppIcon\n"
            "CFBundleIdentifier=com.example.tom\n"
            "CFBundleInfoDictionaryVersion=6.0\n"
            "CFBundleName=Tom & Jerry's <Game>\n"
            "CFBundlePackageType=APPL\n"
            "CFBundleShortVersionString=1.0\n"
            "CFBundleSignature=????\n"
            "CFBundleVersion=1\n"
            "LSApplicationCategoryType=public.app-category.games\n"
            "LSMinimumSystemVersion=11.0\n"
            "NSHighResolutionCapable=true\n");

  // The icon: the second (green) tile at three sizes.
  auto elements = icns::parse(read_file(contents / "Resources" / "AppIcon.icns"));
  ASSERT_TRUE(elements) << elements.error().display();
  ASSERT_EQ(elements->size(), 3u);
  const char* types[] = {"ic08", "ic09", "ic10"};
  // Paired by index with the types above: ic08 is 256 pixels wide, ic09 512 and ic10 1024.
  const int sizes[] = {256, 512, 1024};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*elements)[i].type, types[i]);
    auto image = icon::decode_png((*elements)[i].data);
    ASSERT_TRUE(image) << types[i];
    EXPECT_EQ((*image)->width, sizes[i]);
    EXPECT_EQ((*image)->height, sizes[i]);
    const std::string rgba = icon::image_to_rgba(image->get());
    std::string green;
    // Enlarging a 16-pixel tile of one colour must give that colour everywhere, so a single pixel
    // mixed with the red neighbour tile fails the comparison.
    for (int p = 0; p < sizes[i] * sizes[i]; ++p) green += std::string("\x00\xff\x00\xff", 4);
    // Compared inside EXPECT_TRUE, so a failure prints the icon type and not two strings of up to
    // 1024 * 1024 * 4 bytes, about 4 MB each.
    EXPECT_TRUE(rgba == green) << types[i];
  }
}

namespace {

// Low byte first, as PE headers store numbers: 0x8664 becomes 64 86. Both `at` and `at + 1` must
// lie inside the string, which is not grown here.
void put_u16(std::string& b, size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

// A small PE32+ console executable: e_lfanew 0x80, Subsystem 3.
std::string tiny_pe() {
  // 392 bytes: 0x80 up to the PE header, 24 for the signature and the COFF header, and 240 for the
  // optional header of a PE32+ file. What is not set below stays zero.
  std::string b(0x80 + 24 + 240, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  // Lowest byte of the four-byte offset at 0x3C; the other three are already zero, so the field
  // reads 0x80.
  b[0x3C] = static_cast<char>(0x80);
  // Built with an explicit length, since the signature ends in two zero bytes that a plain literal
  // would lose.
  b.replace(0x80, 4, std::string("PE\0\0", 4));
  put_u16(b, 0x84, 0x8664);
  put_u16(b, 0x80 + 24, 0x20B);
  // Subsystem lies 68 bytes into the optional header, which itself starts 24 bytes after the
  // signature's start: 24 + 68 = 92.
  put_u16(b, 0x80 + 92, 3);
  return b;
}

}  // namespace

TEST(Export, WindowsExecutableFromATemplateFolderIsAGuiProgram) {
  Workspace w;
  const std::string runtime = tiny_pe();
  w.tmp.write("win/x64/pomki.exe", runtime);
  auto r = w.exp({"--target", "windows", "--template-path", (w.tmp.path() / "win").string(), "-o", "out/w.zip"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(w.scratch_empty());
  EXPECT_EQ(zip_names(w.project() / "out" / "w.zip"), (std::vector<std::string>{"snake.exe"}));
  TempDir x;
  unzip(w.project() / "out" / "w.zip", x.path());
  const fs::path exe = x.path() / "snake.exe";
  EXPECT_EQ(mode_of(exe), 0755u);
  const std::string bytes = read_file(exe);
  // Must hold before the header bytes are indexed below, and shows that something was added after
  // the runtime.
  ASSERT_GT(bytes.size(), runtime.size());
  EXPECT_EQ(static_cast<unsigned char>(bytes[0x80 + 92]), 2u) << "Subsystem: Windows GUI";
  EXPECT_EQ(bytes[0x80 + 93], 0);
  std::string patched = runtime;
  // The expected runtime differs from the template in this one field, so the prefix check in
  // fused_game() also proves that the export changed no other byte of it.
  put_u16(patched, 0x80 + 92, 2);
  EXPECT_EQ(fused_game(exe, patched), w.project_bundle()) << "the game is still found";
}

TEST(Export, WebPageSizedForTheGame) {
  Workspace w(R"(function _config() return {game_width = 480, game_height = 270} end
function _draw() end
)");
  const std::string shell = R"(<html><canvas id="canvas" width="640" height="360"></canvas></html>)";
  write_archive(w.tmp.path() / "web.tar.gz",
                {file_entry("web/pomki.js", "// loader"), file_entry("web/pomki.wasm", std::string("\0asm\1\0\0\0", 8)),
                 file_entry("web/shell.html", shell)},
                ArchiveFormat::TarGz);
  const std::string tpl = (w.tmp.path() / "web.tar.gz").string();
  auto r = w.exp({"--target", "web", "--template-path", tpl});
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path zip = w.project() / "snake-web.zip";
  // The template's web/ folder is dropped and its shell.html becomes index.html, next to the
  // game's bundle.
  EXPECT_EQ(zip_names(zip), (std::vector<std::string>{"game.pomki", "index.html", "pomki.js", "pomki.wasm"}));
  TempDir x;
  unzip(zip, x.path());
  // The canvas gets twice the game's size: 480 * 2 = 960 and 270 * 2 = 540, in place of the
  // template's 640 by 360.
  EXPECT_EQ(read_file(x.path() / "index.html"), R"(<html><canvas id="canvas" width="960" height="540"></canvas></html>)");
  EXPECT_EQ(read_file(x.path() / "pomki.js"), "// loader");
  EXPECT_EQ(read_file(x.path() / "pomki.wasm"), std::string("\0asm\1\0\0\0", 8));
  auto game = bundle::Bundle::load_from_path(x.path() / "game.pomki");
  ASSERT_TRUE(game);
  EXPECT_EQ(*game, w.project_bundle());
  EXPECT_TRUE(w.scratch_empty());

  // A page beside main.lua replaces the template's; --web-shell replaces both.
  const std::string own = "<p>no canvas size here</p>";
  // Has no canvas size to replace, so it must ship unchanged. It stays in the project for the
  // second run below, where --web-shell has to win over it.
  w.tmp.write("snake/shell.html", own);
  w.tmp.write("custom.html", R"(<b width="640" height="360">)");
  for (const auto& [args, page] :
       std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--target", "web", "--template-path", tpl, "-o", "a.zip"}, own},
           {{"--target", "web", "--template-path", tpl, "-o", "b.zip", "--web-shell", "../custom.html"},
            R"(<b width="960" height="540">)"}}) {
    auto again = w.exp(args);
    ASSERT_EQ(again.status, 0) << again.err;
    TempDir y;
    unzip(w.project() / args[5], y.path());
    // args[5] is the value of `-o`, so keep it in sixth place when adding a case.
    EXPECT_EQ(read_file(y.path() / "index.html"), page) << args[5];
  }
}

namespace {

// A web template folder with a loader, a module and a page.
fs::path web_template(const TempDir& tmp) {
  // Gives an unpacked folder, where WebPageSizedForTheGame uses an archive; --template-path takes
  // either.
  tmp.write("webtpl/pomki.js", "// loader");
  tmp.write("webtpl/pomki.wasm", std::string("\0asm\1\0\0\0", 8));
  tmp.write("webtpl/shell.html", "<canvas></canvas>");
  return tmp.path() / "webtpl";
}

}  // namespace

TEST(Export, WebShadersGetAGlslEsVersion) {
  Workspace w;
  const std::string tint = read_fixture("shader/tint/shaders/tint.fs");
  const std::string glow = "#version 330\nout vec4 finalColor;\nvoid main() { finalColor = vec4(1.0); }\n";
  const std::string glow_es = "#version 100\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
  w.tmp.write("snake/shaders/tint.fs", tint);
  // Desktop GLSL like tint.fs, but with glow_es.fs beside it, so it needs no translation. plain.fs
  // is already GLSL ES, with spaces before its #version that must not hide that.
  w.tmp.write("snake/shaders/glow.fs", glow);
  w.tmp.write("snake/shaders/glow_es.fs", glow_es);
  w.tmp.write("snake/shaders/plain.fs", "  #version 100\nvoid main() { gl_FragColor = vec4(0.5); }\n");
  const std::string tpl = web_template(w.tmp).string();

  auto r = w.exp({"--target", "web", "--template-path", tpl});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("[pomki] shader 'tint': shaders/tint.fs translated to GLSL ES for the web\n"),
            std::string::npos)
      << r.out;
  TempDir x;
  unzip(w.project() / "snake-web.zip", x.path());
  auto game = bundle::Bundle::load_from_path(x.path() / "game.pomki");
  ASSERT_TRUE(game);
  bundle::Bundle expected = w.project_bundle();
  const std::string* translated = game->find("shaders/tint_es.fs");
  ASSERT_NE(translated, nullptr) << "the desktop-only shader gains a GLSL ES source";
  // The translated text is copied from the result, so the comparison below proves that just this
  // one entry was added and the rest is untouched. The text itself is checked after that.
  expected.insert("shaders/tint_es.fs", *translated);
  EXPECT_EQ(*game, expected) << "hand-written and ES sources are shipped as they are";
  EXPECT_TRUE(translated->starts_with("#version 100\n")) << *translated;
  for (const char* kept : {"uniform highp vec3 tint;", "uniform highp sampler2D texture0;", "varying highp vec2 fragTexCoord;",
                           "texture2D(texture0, fragTexCoord)"})
    EXPECT_NE(translated->find(kept), std::string::npos) << kept << " in\n" << *translated;
  // What a GLSL ES 1.00 compiler makes of it.
  const fs::path es = x.write("tint_es.frag", *translated);
  auto checked = run_process({"/usr/bin/glslangValidator", es.string()});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;

  // Desktop targets ship the project's shaders as they are.
  auto bundle_only = w.exp({"--target", "bundle"});
  ASSERT_EQ(bundle_only.status, 0) << bundle_only.err;
  EXPECT_EQ(*bundle::Bundle::load_from_path(w.project() / "snake.pomki"), w.project_bundle());
}

TEST(Export, WebRefusesAShaderThatCannotBeTranslated) {
  Workspace w;
  w.tmp.write("snake/shaders/bad.fs",
              "#version 330\nin vec2 fragTexCoord;\nout vec4 finalColor;\nvoid main() { finalColor = vec4(undefinedThing, 1.0); }\n");
  const std::string tpl = web_template(w.tmp).string();
  const std::string advice =
      ". The web build compiles only GLSL ES: add a GLSL ES version beside the shader as shaders/<name>_es.fs, or fix "
      "what stops the translation.\n";
  auto r = w.exp({"--target", "web", "--template-path", tpl});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "[pomki] shader 'bad': ERROR: shaders/bad.fs:4: 'undefinedThing' : undeclared identifier" + advice);
  EXPECT_FALSE(fs::exists(w.project() / "snake-web.zip"));

  // Without the tool chain a desktop-only shader cannot go to the web either.
  w.tmp.write("snake/shaders/bad.fs", read_fixture("shader/tint/shaders/tint.fs"));
  ProcessOptions o = w.options();
  // This folder is never created, so a search along PATH finds no tool.
  o.env["PATH"] = (w.tmp.path() / "no-tools").string();
  auto bare = run_pomki({"export", "--target", "web", "--template-path", tpl}, o);
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.err, "[pomki] shader 'bad': glslangValidator is not installed (Debian package glslang-tools)" + advice);
  EXPECT_FALSE(fs::exists(w.project() / "snake-web.zip"));
  EXPECT_TRUE(w.scratch_empty());
}

TEST(Export, TemplateAddressWithAQueryIsDownloadedAndVerified) {
  Workspace w;
  TempDir made;
  const std::string runtime = "#!/bin/sh\necho mirrored runtime\n";
  write_archive(made.path() / "t.tar.gz", {file_entry("pomki", runtime, 0755)}, ArchiveFormat::TarGz);
  const std::string archive = read_file(made.path() / "t.tar.gz");
  HttpServer server;
  server.route("/mirror/get?id=7", {200, archive});
  // The suffix goes after the whole address, query included. The digest is followed by more text,
  // as in the output of sha256sum, and that text must be ignored.
  server.route("/mirror/get?id=7.sha256", {200, sha256::hex(sha256::of(archive)) + "  whatever\n"});
  const std::string url = server.base() + "/mirror/get?id=7";
  auto r = w.exp({"--target", "macos", "--template-url", url});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("[pomki] downloading " + url + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(server.hits("/mirror/get?id=7.sha256"), 1);
  TempDir x;
  unzip(w.project() / "snake-macos.zip", x.path());
  EXPECT_EQ(fused_game(x.path() / "snake.app" / "Contents" / "MacOS" / "snake", runtime), w.project_bundle())
      << "display name from the folder, no icon configured: the built-in one";
  EXPECT_TRUE(fs::exists(x.path() / "snake.app" / "Contents" / "Resources" / "AppIcon.icns"));
  EXPECT_TRUE(w.scratch_empty());

  // Has the form of a digest, so the run gets past the format check and fails in the comparison.
  // It also shows that the archive accepted a moment ago is checked afresh and not taken from an
  // earlier run.
  server.route("/mirror/get?id=7.sha256", {200, std::string(64, '0')});
  auto bad = w.exp({"--target", "macos", "--template-url", url, "-o", "bad.zip"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("sha256 mismatch for "), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(w.project() / "bad.zip"));
  EXPECT_TRUE(w.scratch_empty());
}

TEST(Export, RefusedRequestsWriteNothing) {
  Workspace w;
  // Makes `-o blocker/out.zip` fail while its folder is being created, since a file already has
  // that name.
  w.tmp.write("snake/blocker", "a file where a folder would go");
  // The Linux runtime this source build of pomki exports with.
  w.tmp.write("cache/pomki/templates/0.6.1/linux/pomki", "#!/bin/sh\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The cases share one workspace, so a file left by one would also fail those after it. The "."
  // case names the project folder, which exists but holds no runtime, while missing.tar.gz does
  // not exist at all.
  const Case cases[] = {
      {{"--target", "linux", "-o", "blocker/out.zip"},
       "[pomki] creating output dir blocker: Not a directory\n"},
      {{"--target", "bundle", "--template-url", "http://127.0.0.1:1/t.tar.gz"},
       "[pomki] --template-path / --template-url only apply to --target {linux,macos,windows,web}\n"},
      {{"--template-path", "t.tar.gz"},
       "[pomki] --template-path / --template-url only apply to --target {linux,macos,windows,web}\n"},
      {{"--target", "linux", "--web-shell", "main.lua"}, "[pomki] --web-shell only applies to --target {web,all}\n"},
      {{"--target", "web", "--web-shell", "missing.html"}, "[pomki] --web-shell file not found: missing.html\n"},
      {{"--target", "macos", "--template-path", "missing.tar.gz"},
       "[pomki] template archive not found: missing.tar.gz\n"},
      {{"--target", "macos", "--template-path", "."},
       "[pomki] pomki not found in extracted template at .\n"},
  };
  for (const Case& c : cases) {
    auto r = w.exp(c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[1];
    EXPECT_EQ(sorted_dir(w.project()), (std::vector<std::string>{"blocker", "main.lua"})) << c.args[1];
    EXPECT_TRUE(w.scratch_empty()) << c.args[1] << ": no stray staging folder";
  }
}

TEST(Export, RefusesAGameWhoseLuaDoesNotCompile) {
  // `+=` compiles once preprocessed; the editor stub is never loaded, so its
  // text does not matter.
  Workspace w("local score = 0\nfunction _update()\n  score += 1\nend\nfunction _draw(\n");
  w.tmp.write("snake/lib/enemy.lua", "local M = {}\nM.hp = = 3\nreturn M\n");
  w.tmp.write("snake/lib/ok.lua", "local t = {}\nt.n *= 2\nreturn t\n");
  w.tmp.write("snake/meta/pomki.lua", "---@meta\nthis is not lua\n");
  // `all` must stop as well, before it makes its export folder, as the listing of the project
  // below shows.
  for (const char* target : {"bundle", "linux", "all"}) {
    auto r = w.exp({"--target", target});
    EXPECT_EQ(r.status, 1) << target;
    EXPECT_EQ(r.err,
              "[pomki] lib/enemy.lua:2: unexpected symbol near '='\n"
              "[pomki] main.lua:6: <name> or '...' expected near <eof>\n"
              "[pomki] not exported: 2 Lua file(s) do not compile. Fix them, or pass --allow-errors to export "
              "anyway.\n")
        << target;
    EXPECT_EQ(r.out, "") << target;
    EXPECT_EQ(sorted_dir(w.project()), (std::vector<std::string>{"lib", "main.lua", "meta"})) << target;
    EXPECT_TRUE(w.scratch_empty()) << target;
  }

  auto r = w.exp({"--target", "bundle", "--allow-errors"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The same messages as in the refused runs, now as warnings: --allow-errors changes the last
  // line and the outcome, not what is reported.
  EXPECT_EQ(r.err,
            "[pomki] lib/enemy.lua:2: unexpected symbol near '='\n"
            "[pomki] main.lua:6: <name> or '...' expected near <eof>\n"
            "[pomki] exporting anyway (--allow-errors): 2 Lua file(s) do not compile\n");
  EXPECT_TRUE(fs::is_regular_file(w.project() / "snake.pomki"));
}

TEST(Export, ACompileErrorNamesTheScriptByItsOwnName) {
  Workspace w;
  // The second `end` closes nothing. The message must say game.lua and not alone/game.lua, as
  // paths are given from the exported script's own folder.
  w.tmp.write("snake/alone/game.lua", "function _draw() end end\n");
  auto r = run_pomki({"export", "alone/game.lua", "--target", "bundle"}, w.options());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("[pomki] game.lua:1: <eof> expected near 'end'\n")) << r.err;
  EXPECT_FALSE(fs::exists(w.project() / "game.pomki"));
}

TEST(Export, BundleTargetNamesTheFileAfterTheScript) {
  Workspace w;
  const std::string script = "function _config() return {icon = 1} end";
  w.tmp.write("snake/game.lua", script);
  // Not an image: the icon quietly falls back to the built-in one.
  w.tmp.write("snake/sprites.png", "garbage");
  auto r = run_pomki({"export", "game.lua", "--target", "bundle"}, w.options());
  ASSERT_EQ(r.status, 0) << r.err;
  // The size counts the content of the two files, 40 bytes of script and 7 of "garbage", so the
  // line ends in "47 bytes)".
  EXPECT_EQ(r.out, "[pomki] wrote game.pomki (2 file(s), " + std::to_string(script.size() + 7) + " bytes)\n");
  EXPECT_EQ(r.err, "");
  auto file = bundle::Bundle::load_from_path(w.project() / "game.pomki");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 2u);
  // The exported script is stored as main.lua whatever its own name, and takes the place of the
  // main.lua that Workspace wrote, which is why there are two entries and not three.
  EXPECT_EQ(*file->find("main.lua"), script);
}

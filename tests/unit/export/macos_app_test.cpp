/*
 * Checks the building of a macOS application folder: escaping text for XML, making a folder name
 * from a title, writing the property list and laying out the folders. The layout step uses the
 * other three and returns the path where the caller must put the executable. A title may hold any
 * characters, so the tests follow the same kind of text through each step.
 */
#include "export/macos_app.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;

TEST(MacosApp, EscapesTheFiveCharacters) {
  EXPECT_EQ(macos_app::xml_escape("Tom & Jerry's <\"Game\">"), "Tom &amp; Jerry&apos;s &lt;&quot;Game&quot;&gt;");
  // The input is plain text, not markup, so an ampersand that already looks like an entity is
  // escaped again.
  EXPECT_EQ(macos_app::xml_escape("&lt;"), "&amp;lt;");
  EXPECT_EQ(macos_app::xml_escape("Café"), "Café");
}

TEST(MacosApp, DropsWhatXmlCannotHold) {
  // XML 1.0 forbids most control characters even in escaped form, so they are dropped; tab, line
  // feed, carriage return and 0x7F are allowed and stay. The literals are split because a hex
  // escape takes in every hex digit after it: "\x01B" would be a single character.
  const struct {
    std::string text, want;
  } cases[] = {
      {std::string("A\x01" "B\x1f\x7f", 5) + std::string(1, '\0') + "C", "AB\x7f" "C"},
      {"tab\tline\ncr\r", "tab\tline\ncr\r"},
      {"x\xef\xbf\xbey\xef\xbf\xbfz\xef\xbf\xbd", "xyz\xef\xbf\xbd"},  // U+FFFE, U+FFFF go; U+FFFD stays
      {"bad\xff\xc0\x80<", "bad&lt;"},                                       // not UTF-8
      {"\xf0\x9f\x8e\xae & \xe2\x82\xac", "\xf0\x9f\x8e\xae &amp; \xe2\x82\xac"},
  };
  for (const auto& c : cases) EXPECT_EQ(macos_app::xml_escape(c.text), c.want) << c.text;
  // The property list must clean its values itself: 0x07 in the title and 0x1B in the identifier
  // are both gone from the result.
  const std::string plist = macos_app::info_plist("Snake\x07", "snake", "com.example\x1b.snake", false);
  EXPECT_NE(plist.find("<string>Snake</string>"), std::string::npos);
  EXPECT_NE(plist.find("<string>com.example.snake</string>"), std::string::npos);
}

TEST(MacosApp, FolderNameCannotLeaveTheStagingFolder) {
  EXPECT_EQ(macos_app::app_folder_name("Snake & Co"), "Snake & Co.app");
  // Slashes and backslashes become dashes, so the title stays a single path component and cannot
  // climb out of the folder it is joined to.
  EXPECT_EQ(macos_app::app_folder_name("../../up"), "..-..-up.app");
  EXPECT_EQ(macos_app::app_folder_name("a\\b"), "a-b.app");
  // The suffix turns ".." into "...app", an ordinary name and no longer the parent folder.
  EXPECT_EQ(macos_app::app_folder_name(".."), "...app");
}

TEST(MacosApp, PropertyListInItsKeyOrder) {
  // The whole text is compared, so a changed key order or indent fails as well. The question marks
  // are escaped so that no compiler reads them as a trigraph.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n"
      "<dict>\n"
      "    <key>CFBundleDevelopmentRegion</key>\n    <string>en</string>\n"
      "    <key>CFBundleDisplayName</key>\n    <string>A &amp; B</string>\n"
      "    <key>CFBundleExecutable</key>\n    <string>a-b</string>\n"
      "    <key>CFBundleIconFile</key>\n    <string>AppIcon</string>\n"
      "    <key>CFBundleIdentifier</key>\n    <string>com.example.ab</string>\n"
      "    <key>CFBundleInfoDictionaryVersion</key>\n    <string>6.0</string>\n"
      "    <key>CFBundleName</key>\n    <string>A &amp; B</string>\n"
      "    <key>CFBundlePackageType</key>\n    <string>APPL</string>\n"
      "    <key>CFBundleShortVersionString</key>\n    <string>1.0</string>\n"
      "    <key>CFBundleSignature</key>\n    <string>?\?\?\?</string>\n"
      "    <key>CFBundleVersion</key>\n    <string>1</string>\n"
      "    <key>LSApplicationCategoryType</key>\n    <string>public.app-category.games</string>\n"
      "    <key>LSMinimumSystemVersion</key>\n    <string>11.0</string>\n"
      "    <key>NSHighResolutionCapable</key>\n    <true/>\n"
      "</dict>\n"
      "</plist>\n";
  EXPECT_EQ(macos_app::info_plist("A & B", "a-b", "com.example.ab", true), expected);
  // Without an icon both the key and its value must go, or the list would name a file that the
  // layout does not write.
  const std::string without = macos_app::info_plist("A & B", "a-b", "com.example.ab", false);
  EXPECT_EQ(without.find("CFBundleIconFile"), std::string::npos);
  EXPECT_EQ(without.find("AppIcon"), std::string::npos);
}

TEST(MacosApp, LayoutWithAndWithoutIcon) {
  TempDir dir;
  // The icon bytes are written as given, so four letters are enough to follow them into the file.
  auto exe = macos_app::stage_app_layout(dir.path(), "Tom's <Game>", "toms-game", "com.pomkiengine.toms", "ICNS");
  ASSERT_TRUE(exe) << exe.error().display();
  const fs::path contents = dir.path() / "Tom's <Game>.app" / "Contents";
  // The folder carries the title with its quote and brackets, while the executable carries the
  // plain name.
  EXPECT_EQ(*exe, contents / "MacOS" / "toms-game");
  EXPECT_FALSE(fs::exists(*exe)) << "the executable is written by the caller";
  EXPECT_TRUE(fs::is_directory(contents / "MacOS"));
  // PkgInfo repeats the package type and the signature of the property list, four characters each.
  EXPECT_EQ(read_file(contents / "PkgInfo"), "APPL????");
  EXPECT_EQ(read_file(contents / "Resources" / "AppIcon.icns"), "ICNS");
  const std::string plist = read_file(contents / "Info.plist");
  // The title is escaped in the list only; the folder above keeps it as typed.
  EXPECT_NE(plist.find("<string>Tom&apos;s &lt;Game&gt;</string>"), std::string::npos);
  EXPECT_NE(plist.find("<key>CFBundleIconFile</key>"), std::string::npos);

  // A second, empty folder makes sure that no Resources folder is left from the first layout.
  TempDir plain;
  ASSERT_TRUE(macos_app::stage_app_layout(plain.path(), "Plain", "plain", "com.pomkiengine.plain", std::nullopt));
  EXPECT_FALSE(fs::exists(plain.path() / "Plain.app" / "Contents" / "Resources"));
  EXPECT_EQ(read_file(plain.path() / "Plain.app" / "Contents" / "Info.plist").find("CFBundleIconFile"),
            std::string::npos);
}

TEST(MacosApp, LayoutFailureNamesThePath) {
  TempDir dir;
  // A regular file where a folder is needed makes the creation fail for every user, even one who
  // passes permission checks.
  const fs::path blocker = dir.write("stage", "a file, not a folder");
  auto exe = macos_app::stage_app_layout(blocker, "G", "g", "com.pomkiengine.g", std::nullopt);
  ASSERT_FALSE(exe);
  // rfind with position 0 matches only at the start. The system's own reason follows the colon and
  // is not compared.
  EXPECT_EQ(exe.error().display().rfind("creating " + (blocker / "G.app" / "Contents" / "MacOS").string() + ": ", 0),
            0u)
      << exe.error().display();
}

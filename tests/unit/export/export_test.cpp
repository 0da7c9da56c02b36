/*
 * Checks the text work around an export: the name a game gets from its script path, the file name
 * a template download gets from its address, and the changes made to the web page. The page
 * functions take the page as a string and return a new one, and a page without the expected text
 * comes back unchanged.
 */
#include "export/export.hpp"

#include <gtest/gtest.h>

#include <string>

TEST(ExportNames, ExportNameFromTheScript) {
  // main.lua says nothing about the game, so its folder names it; another script gives its own
  // name without the extension.
  EXPECT_EQ(exporter::export_name("/games/snake/main.lua"), "snake");
  EXPECT_EQ(exporter::export_name("/games/snake/game.lua"), "game");
  EXPECT_EQ(exporter::export_name("/games/snake/tetris"), "tetris");
  EXPECT_EQ(exporter::export_name("main.lua"), "main");
  // A folder name that is not UTF-8 is passed over for the script's own name, and if that is not
  // UTF-8 either, the result is "game".
  EXPECT_EQ(exporter::export_name("/games/sn\xff/main.lua"), "main");
  EXPECT_EQ(exporter::export_name("/games/\xff.lua"), "game");
}

TEST(ExportNames, DownloadNameFromTheAddress) {
  EXPECT_EQ(exporter::download_name("https://h/x/pomki-linux.tar.gz"), "pomki-linux.tar.gz");
  // The query must go before the last slash is looked for, or this address would give "b.zip".
  EXPECT_EQ(exporter::download_name("https://h/x/t.zip?token=a/b.zip"), "t.zip");
  EXPECT_EQ(exporter::download_name("https://h/x/t.tgz#frag"), "t.tgz");
  EXPECT_EQ(exporter::download_name("https://h/x/download?id=3"), "template.tar.gz");
  EXPECT_EQ(exporter::download_name("https://h/x/"), "template.tar.gz");
  // The archive extension is matched by case, so T.ZIP gets the default name like an address with
  // no archive name.
  EXPECT_EQ(exporter::download_name("https://h/x/T.ZIP"), "template.tar.gz");
}

TEST(ExportWeb, CanvasSizeFollowsTheGame) {
  const std::string page = R"(<canvas id="c" width="640" height="360"></canvas><!-- width="640" height="360" -->)";
  EXPECT_EQ(exporter::fit_canvas(page, 320, 180), page);
  // A small game is shown at twice its size: 480x270 becomes 960x540. The 1280x720 game below
  // keeps its own size.
  EXPECT_EQ(exporter::fit_canvas(page, 480, 270),
            R"(<canvas id="c" width="960" height="540"></canvas><!-- width="960" height="540" -->)");
  EXPECT_EQ(exporter::fit_canvas(page, 1280, 720),
            R"(<canvas id="c" width="1280" height="720"></canvas><!-- width="1280" height="720" -->)");
  // The height doubles to 201.5 and loses its fraction, giving 201.
  EXPECT_EQ(exporter::fit_canvas(page, 640, 100.75f),
            R"(<canvas id="c" width="1280" height="201"></canvas><!-- width="1280" height="201" -->)");
  // The second space between the attributes breaks the exact text that is looked for.
  const std::string other = R"(<canvas width="640"  height="360">)";
  EXPECT_EQ(exporter::fit_canvas(other, 480, 270), other);
}

TEST(ExportWeb, TheTitleNamesTheGame) {
  const std::string page = "<head><title>pomki</title></head><body><title>x</title>";
  EXPECT_EQ(exporter::title_page(page, "Snake"), "<head><title>Snake</title></head><body><title>x</title>");
  EXPECT_EQ(exporter::title_page(page, "Tom & <Jerry> \"2\""),
            "<head><title>Tom &amp; &lt;Jerry&gt; &quot;2&quot;</title></head><body><title>x</title>");
  // Control characters are removed, the line break and 0x7F included.
  EXPECT_EQ(exporter::title_page(page, "a\x01\nb\x7f"), "<head><title>ab</title></head><body><title>x</title>");
  EXPECT_EQ(exporter::title_page("<p>no title</p>", "Snake"), "<p>no title</p>");
  EXPECT_EQ(exporter::title_page("<title>unclosed", "Snake"), "<title>unclosed");
}

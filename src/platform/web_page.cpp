/*
 * Connects the engine to the web page through EM_JS functions, whose bodies run as JavaScript in
 * the browser. The functions in web_page convert their C++ arguments and forward them; other
 * builds get stubs with the same signatures, so callers need no conditionals.
 */
#include "platform/web_page.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include <string>

namespace {

// The page's hooks are optional: a custom shell without them still plays.
EM_JS(void, pomki_page_announce_game, (int w, int h), {
  if (typeof Module.pomkiGameStarted === 'function') Module.pomkiGameStarted(w, h);
});

// Copies the file out of Emscripten's file system into a Blob and clicks a temporary link to it. A
// failure ends in the browser's console and is not reported to the caller.
EM_JS(void, pomki_page_offer_download, (const char* path), {
  var name = UTF8ToString(path);
  try {
    var bytes = FS.readFile(name);
    var type = /\.gif$/i.test(name) ? 'image/gif' : 'image/png';
    var url = URL.createObjectURL(new Blob([bytes], { type: type }));
    var link = document.createElement('a');
    link.href = url;
    link.download = name.split('/').pop();
    document.body.appendChild(link);
    link.click();
    link.remove();
    // The browser may still read the URL after click() returns, so it is released a minute later.
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
  } catch (e) {
    console.error('[pomki] offering ' + name + ' for download failed: ' + e);
  }
});

// A canvas 960 pixels wide shown at 480 gives 2. Without a canvas, or at a displayed size of zero,
// the answer is 1, which avoids a division by zero.
EM_JS(double, pomki_page_canvas_scale, (int vertical), {
  var c = Module.canvas;
  if (!c) return 1;
  var r = c.getBoundingClientRect();
  var shown = vertical ? r.height : r.width;
  var pixels = vertical ? c.height : c.width;
  return shown > 0 ? pixels / shown : 1;
});

}  // namespace

namespace web_page {

void announce_game(int game_width, int game_height) { pomki_page_announce_game(game_width, game_height); }

void offer_download(const std::filesystem::path& file) {
  const std::string name = file.string();
  pomki_page_offer_download(name.c_str());
}

std::array<float, 2> canvas_pixels_per_css_pixel() {
  return {static_cast<float>(pomki_page_canvas_scale(0)), static_cast<float>(pomki_page_canvas_scale(1))};
}

}  // namespace web_page

#else

namespace web_page {

void announce_game(int, int) {}
void offer_download(const std::filesystem::path&) {}
std::array<float, 2> canvas_pixels_per_css_pixel() { return {1.0f, 1.0f}; }

}  // namespace web_page

#endif

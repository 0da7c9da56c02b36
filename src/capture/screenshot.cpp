/*
 * Reads the render target back, flips and doubles it, picks a free name and exports a PNG there. A
 * log capture opened beforehand collects raylib's messages, from which a failure takes its reason.
 * The image is unloaded by hand on each path out once pixels have come back.
 */
#include "capture/screenshot.hpp"

#include <algorithm>
#include <string>

#include "base/msg.hpp"
#include "base/utf8.hpp"
#include "capture/capture_path.hpp"
#include "platform/library_log.hpp"

namespace fs = std::filesystem;

namespace capture {

namespace {

// raylib's own reason, or a plain one when it gave none.
std::string cause(const library_log::Capture& log, const char* fallback) {
  std::string why = log.joined();
  return why.empty() ? fallback : why;
}

}  // namespace

Result<fs::path> save_screenshot(const RenderTexture2D& target, const fs::path& dir, std::string_view prefix,
                                 float game_width, float game_height) {
  library_log::Capture log;
  Image img = LoadImageFromTexture(target.texture);
  if (!img.data) return Error::message("read RT pixels: " + cause(log, "no pixels came back"));
  // Render targets are stored upside down.
  ImageFlipVertical(&img);
  // The cast drops any fraction before doubling: a width of 160.5 gives 320, not 321.
  ImageResizeNN(&img, 2 * static_cast<int>(game_width), 2 * static_cast<int>(game_height));

  auto path = next_capture_path(dir, prefix, "png");
  if (!path) {
    UnloadImage(img);
    return path.error();
  }
  const std::string name = path->string();
  if (!utf8::valid(name)) {
    UnloadImage(img);
    return Error::message("screenshot path is not valid UTF-8");
  }
  const bool saved = ExportImage(img, name.c_str());
  UnloadImage(img);
  if (!saved) {
    // No half-written image stays behind.
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing; the export failure is what
    // gets reported.
    fs::remove(*path, ec);
    return Error::message("writing " + name + ": " + cause(log, "the image could not be saved"));
  }
  msg::info("screenshot saved: {}", name);
  return *path;
}

}  // namespace capture

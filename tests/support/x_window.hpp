// Driving a window on the test display as a user would, with xdotool, xclip
// and ImageMagick: find it, click, type, read the clipboard, take a picture,
// and close it through the window manager's close request.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace testing_support {

class XWindow {
 public:
  // Waits up to `seconds` for a window whose title is exactly `title`.
  static std::optional<XWindow> find(const std::string& title, int seconds);

  const std::string& id() const { return id_; }
  // Left click at window coordinates: press, a pause, release (a press and
  // release within one frame would go unseen).
  void click(int x, int y) const;
  void move_mouse(int x, int y) const;
  // One key (an xdotool key name), pressed and released a little later.
  void key(const std::string& name) const;
  // The text on the display's clipboard, or none when nobody offers one.
  std::optional<std::string> clipboard() const;
  // The window's pixels, as a PNG file.
  bool screenshot(const std::filesystem::path& png) const;
  // Asks the window to close, as a window manager's close button does.
  void request_close() const;

 private:
  explicit XWindow(std::string id) : id_(std::move(id)) {}
  std::string id_;
};

}  // namespace testing_support

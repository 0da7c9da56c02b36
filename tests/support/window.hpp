// The one raylib window of a test program (raylib allows one per process),
// hidden, on the test display, and the pixels read back from what is drawn.
#pragma once

#include <raylib.h>

#include <string>

namespace testing_support {

// Opens the window on first use; it stays open until the test program ends.
// Answers whether a window is open.
bool ensure_window();

bool same(Color a, Color b);
// "(r,g,b,a)", for failure messages.
std::string str(Color c);

// Pixels of a render texture, top row first.
class Frame {
 public:
  explicit Frame(const RenderTexture2D& t);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  Color at(int x, int y) const { return GetImageColor(img_, x, y); }
  int width() const { return img_.width; }
  int height() const { return img_.height; }
  // With POMKI_TEST_PNG_DIR set, frames are kept as PNGs to look at.
  void keep(const std::string& name) const;

 private:
  Image img_;
};

}  // namespace testing_support

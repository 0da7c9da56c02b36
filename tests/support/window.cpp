#include "support/window.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/display.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define POMKI_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POMKI_TEST_LSAN 1
#endif
#endif

namespace testing_support {

namespace {

bool g_window_opened = false;

// Closes the window once, after the last test of the program. Under the leak
// checker the ending process takes it down instead: closing unloads the GL
// driver, and what the driver still holds would then be reported as ours.
class WindowEnvironment : public testing::Environment {
 public:
  void TearDown() override {
#if !defined(POMKI_TEST_LSAN)
    if (g_window_opened) CloseWindow();
#endif
  }
};
[[maybe_unused]] const auto* const window_env = testing::AddGlobalTestEnvironment(new WindowEnvironment);

}  // namespace

bool ensure_window() {
  if (IsWindowReady()) return true;
  for (const auto& [name, value] : display_env())
    if (value) setenv(name.c_str(), value->c_str(), 1);
  SetTraceLogLevel(LOG_WARNING);
  SetConfigFlags(FLAG_WINDOW_HIDDEN);
  InitWindow(64, 64, "gfx render test");
  g_window_opened = IsWindowReady();
  return g_window_opened;
}

bool same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

std::string str(Color c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a) + ")";
}

Frame::Frame(const RenderTexture2D& t) : img_(LoadImageFromTexture(t.texture)) { ImageFlipVertical(&img_); }

Frame::~Frame() { UnloadImage(img_); }

void Frame::keep(const std::string& name) const {
  if (const char* dir = std::getenv("POMKI_TEST_PNG_DIR"))
    ExportImage(img_, (std::filesystem::path(dir) / (name + ".png")).string().c_str());
}

}  // namespace testing_support

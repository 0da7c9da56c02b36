/*
 * Opens one hidden raylib window on demand and closes it through a gtest environment after all
 * tests ran. The opened flag links the two: teardown closes only a window that was opened here.
 */
#include "support/hidden_window.hpp"

#include <gtest/gtest.h>
#include <raylib.h>

#include <cstdlib>

#include "support/display.hpp"

namespace testing_support {

namespace {

class HiddenWindow : public testing::Environment {
 public:
  void TearDown() override {
    if (opened) CloseWindow();
    opened = false;
  }
  bool opened = false;
};

// Registered before the tests run, as gtest wants; gtest owns it.
HiddenWindow* const g_window = static_cast<HiddenWindow*>(testing::AddGlobalTestEnvironment(new HiddenWindow));

}  // namespace

bool ensure_hidden_window() {
  if (IsWindowReady()) return true;
  // The variables must be in this process's own environment before InitWindow connects to the
  // display.
  for (const auto& [name, value] : display_env())
    if (value) setenv(name.c_str(), value->c_str(), 1);
  SetTraceLogLevel(LOG_WARNING);
  SetConfigFlags(FLAG_WINDOW_HIDDEN);
  InitWindow(64, 64, "pomki unit test");
  g_window->opened = IsWindowReady();
  return g_window->opened;
}

}  // namespace testing_support

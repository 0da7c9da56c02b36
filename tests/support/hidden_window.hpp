// One hidden raylib window (a GL context on the test display) for unit tests
// that need the GPU. raylib allows one window per process, so every test file
// shares this one; it closes when the test program ends.
#pragma once

namespace testing_support {

// Opens the window on first use; true when it is open.
bool ensure_hidden_window();

}  // namespace testing_support

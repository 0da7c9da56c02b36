/*
 * Sends messages through raylib's TraceLog and checks where they end up: on stderr as tagged
 * lines, or in the innermost live capture, which holds them back from printing.
 */
#include "platform/library_log.hpp"

#include <gtest/gtest.h>
#include <raylib.h>

#include <cstdlib>

namespace {

class LibraryLog : public ::testing::Test {
 protected:
  LibraryLog() {
    setenv("NO_COLOR", "1", 1);
    library_log::install();
  }
};

TEST_F(LibraryLog, WarningsAndErrorsBecomeTaggedLinesAndInfoIsDropped) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  TraceLog(LOG_INFO, "TEXTURE: [ID %d] loaded", 3);
  // This text brings its own newline, and the expected output shows that no second one is added.
  TraceLog(LOG_WARNING, "SHADER: [ID %d] Compile error: %s", 4, "0:1(1): error: syntax error\n");
  TraceLog(LOG_ERROR, "FILEIO: [%s] Failed", "x.png");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[pomki] SHADER: [ID 4] Compile error: 0:1(1): error: syntax error\n"
            "[pomki] FILEIO: [x.png] Failed\n");
}

TEST_F(LibraryLog, ACaptureCollectsEachTextOnceAndPrintsNothing) {
  testing::internal::CaptureStderr();
  {
    library_log::Capture outer;
    TraceLog(LOG_WARNING, "A %d", 1);
    {
      library_log::Capture inner;
      TraceLog(LOG_WARNING, "B");
      // The same text at another level is still a repeat, so one line is kept.
      TraceLog(LOG_ERROR, "B");
      TraceLog(LOG_INFO, "not kept");
      EXPECT_EQ(inner.lines(), std::vector<std::string>{"B"});
    }
    TraceLog(LOG_ERROR, "C");
    EXPECT_EQ(outer.joined(), "A 1; C");
  }
  // With both captures destroyed, messages print again.
  TraceLog(LOG_WARNING, "after");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[pomki] after\n");
}

}  // namespace

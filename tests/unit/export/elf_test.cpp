/*
 * Checks the sorting of shared libraries into those a desktop provides and the rest, and the
 * reading and stripping of ELF images. The running test program serves as the sample: it is
 * inspected, stripped, inspected again, then written out and started.
 */
#include "export/elf.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::run_process;
using testing_support::TempDir;

TEST(Elf, BaseLibrariesAreTheOnesEveryDesktopHas) {
  for (const char* base : {"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2", "libGL.so.1", "libOpenGL.so.0",
                           "libGLX.so.0", "libX11.so.6", "libasound.so.2", "libdl.so.2", "libpthread.so.0", "librt.so.1"})
    EXPECT_TRUE(elf::is_base_library(base)) << base;
  // Names must match whole: libX11-xcb.so.1 begins like libX11.so.6 and libcx.so.1 like libc.so.6,
  // so a prefix test would let both through.
  for (const char* extra : {"libstdc++.so.6", "libgcc_s.so.1", "libfmt.so.9", "libcurl.so.4", "libX11-xcb.so.1",
                            "libGLU.so.1", "libcrypto.so.3", "libcx.so.1"})
    EXPECT_FALSE(elf::is_base_library(extra)) << extra;
  // The result keeps the order of the input and drops only the base libraries.
  EXPECT_EQ(elf::beyond_base({"libX11.so.6", "libfmt.so.9", "libc.so.6", "libstdc++.so.6"}),
            (std::vector<std::string>{"libfmt.so.9", "libstdc++.so.6"}));
}

// This test program is a build from source, like a pomki built by its user.
TEST(Elf, StrippedSourceBuildLosesItsDebugInfoAndStillRuns) {
  // On Linux this path leads to the binary of the running process.
  const std::string image = read_file("/proc/self/exe");
  auto info = elf::inspect(image, "pomki");
  ASSERT_TRUE(info) << info.error().display();
  ASSERT_TRUE(info->debug) << "the test build carries debug information";
  EXPECT_NE(std::find(info->needed.begin(), info->needed.end(), "libc.so.6"), info->needed.end());
  EXPECT_FALSE(elf::beyond_base(info->needed).empty()) << "a build from source links shared libraries";

  auto stripped = elf::strip(image, "pomki");
  ASSERT_TRUE(stripped) << stripped.error().display();
  EXPECT_LT(stripped->size(), image.size());
  auto again = elf::inspect(*stripped, "stripped");
  ASSERT_TRUE(again) << again.error().display();
  EXPECT_FALSE(again->debug);
  // The dynamic loader reads this list at start, so stripping must leave it as it was.
  EXPECT_EQ(again->needed, info->needed);

  TempDir tmp;
  const fs::path exe = tmp.write("pomki", *stripped);
  // The copy needs its execute bits before it can be started below.
  fs::permissions(exe, static_cast<fs::perms>(0755));
  auto sections = run_process({"/usr/bin/readelf", "-W", "-S", "-d", exe.string()});
  EXPECT_EQ(sections.status, 0) << sections.err;
  // readelf can print warnings about a malformed file to stderr, so the exit status alone would
  // not show them.
  EXPECT_EQ(sections.err, "") << "readelf finds nothing wrong";
  EXPECT_NE(sections.out.find(".text"), std::string::npos);
  EXPECT_EQ(sections.out.find(".debug"), std::string::npos);
  // The filter picks a test that starts no process. Without it the copy would run this test too
  // and start copies of its own.
  auto ran = run_process({exe.string(), "--gtest_filter=Elf.BaseLibrariesAreTheOnesEveryDesktopHas"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.out.find("[  PASSED  ] 1 test."), std::string::npos) << ran.out;
}

TEST(Elf, WhatIsNoElfImageIsRefused) {
  EXPECT_FALSE(elf::is_elf("#!/bin/sh\n"));
  EXPECT_EQ(elf::inspect("#!/bin/sh\n", "x").error().display(), "x: not an ELF file");
  // The first 4096 bytes keep the ELF magic, so the refusal comes from the header pointing past
  // the cut.
  std::string cut = read_file("/proc/self/exe").substr(0, 4096);
  EXPECT_EQ(elf::inspect(cut, "x").error().display(), "x: headers past the end");
}

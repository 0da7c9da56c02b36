/*
 * Checks the writing and reading of ICNS icon files. A family collects typed elements and turns
 * them into bytes, and the parser takes such bytes apart again; the tests build the expected bytes
 * by hand so that neither side is checked only against the other. Lengths are big-endian and count
 * their own 8-byte header, both for the file and for each element.
 */
#include "export/icns.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes the highest byte first: be32(12) gives the bytes 0, 0, 0, 12.
std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

}  // namespace

TEST(Icns, FileIsHeaderThenElementsInOrder) {
  icns::Family family;
  ASSERT_TRUE(family.add_icon("ic08", "AAAA"));
  ASSERT_TRUE(family.add_icon("ic09", ""));
  ASSERT_TRUE(family.add_icon("ic10", "0123456789"));
  // Each element is 8 header bytes plus its data: 4 bytes make 12, none make 8, 10 make 18. With
  // the file's own 8 the total is 46.
  const std::string expected = "icns" + be32(8 + 12 + 8 + 18) + "ic08" + be32(12) + "AAAA" + "ic09" + be32(8) +
                               "ic10" + be32(18) + "0123456789";
  EXPECT_EQ(family.to_bytes(), expected);

  auto parsed = icns::parse(expected);
  ASSERT_TRUE(parsed) << parsed.error().display();
  ASSERT_EQ(parsed->size(), 3u);
  EXPECT_EQ((*parsed)[0].type, "ic08");
  EXPECT_EQ((*parsed)[0].data, "AAAA");
  EXPECT_EQ((*parsed)[1].data, "");
  EXPECT_EQ((*parsed)[2].type, "ic10");
  EXPECT_EQ((*parsed)[2].data, "0123456789");
}

TEST(Icns, EmptyFamilyIsTheBareHeader) {
  EXPECT_EQ(icns::Family().to_bytes(), "icns" + be32(8));
}

TEST(Icns, TypesFollowThePixelSize) {
  EXPECT_EQ(icns::png_type_for_size(256), "ic08");
  EXPECT_EQ(icns::png_type_for_size(512), "ic09");
  EXPECT_EQ(icns::png_type_for_size(1024), "ic10");
  // A size without a type gives nothing rather than the nearest type.
  EXPECT_FALSE(icns::png_type_for_size(128));
}

TEST(Icns, RefusesBadOrRepeatedTypes) {
  icns::Family family;
  ASSERT_TRUE(family.add_icon("ic08", "x"));
  EXPECT_FALSE(family.add_icon("ic08", "y"));
  EXPECT_FALSE(family.add_icon("ic1", "y"));
  EXPECT_FALSE(family.add_icon("ic100", "y"));
  // The explicit length keeps the zero byte, so the type has the right four bytes and is refused
  // for its content.
  EXPECT_FALSE(family.add_icon(std::string("ic\0a", 4), "y"));
  // A refused element leaves the family as it was.
  EXPECT_EQ(family.elements().size(), 1u);
}

TEST(Icns, ParseRefusesDamagedFiles) {
  // The total is 8 for the file header plus 12 for the one element. Each bad case below changes
  // one thing about this file.
  const std::string good = "icns" + be32(20) + "ic08" + be32(12) + "AAAA";
  for (const std::string& bad : {
           std::string("icn"),
           "ICNS" + good.substr(4),
           good.substr(0, 19),                                  // total past the end
           "icns" + be32(20) + "ic08" + be32(13) + "AAAA",      // element past the total
           "icns" + be32(20) + "ic08" + be32(7) + "AAAA",       // element shorter than its header
           "icns" + be32(12) + "ic08",                          // half an element header
       }) {
    EXPECT_FALSE(icns::parse(bad)) << testing::PrintToString(bad);
  }
  EXPECT_TRUE(icns::parse(good));
}

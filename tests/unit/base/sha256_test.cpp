/*
 * Checks the digest against published values, and hashing in pieces against hashing in one call.
 */
#include "base/sha256.hpp"

#include <gtest/gtest.h>

#include <string>

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256::hex(sha256::of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256::hex(sha256::of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, PiecesHashAsTheWhole) {
  std::string text(200000, 'x');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7);
  sha256::Hasher h;
  // 200000 bytes make three full pieces and one of 3392, where substr stops at the end of the
  // text.
  for (size_t at = 0; at < text.size(); at += 65536) h.update(std::string_view(text).substr(at, 65536));
  EXPECT_EQ(h.finish(), sha256::of(text));
}

// SHA-256 for game ids and download verification: over OpenSSL in Linux
// builds (sha256.cpp), over raylib elsewhere (sha256_raylib.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sha256 {

using Digest = std::array<std::uint8_t, 32>;

// Hashes bytes fed in pieces. Should OpenSSL fail, the digest is all zeros, so
// callers that derive names from it still get a stable value and a comparison
// with a published digest fails.
class Hasher {
 public:
  Hasher();
  ~Hasher();
  Hasher(const Hasher&) = delete;
  Hasher& operator=(const Hasher&) = delete;

  void update(std::string_view bytes);
  // The digest of everything fed so far; the hasher is spent afterwards.
  Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

inline Digest of(std::string_view bytes) {
  Hasher h;
  h.update(bytes);
  return h.finish();
}

// 64 lower-case hexadecimal digits.
inline std::string hex(const Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (std::uint8_t b : digest) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

}  // namespace sha256

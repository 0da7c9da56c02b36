// SHA-256 over raylib's digest, for builds without OpenSSL (Windows, web).
// raylib hashes a whole buffer at once, so the pieces are gathered first;
// these builds hash only bundles that are already in memory.
#include "base/sha256.hpp"

#include <raylib.h>

#include <climits>

namespace sha256 {

struct Hasher::State {
  std::string bytes;
};

Hasher::Hasher() : state_(std::make_unique<State>()) {}

Hasher::~Hasher() = default;

void Hasher::update(std::string_view bytes) { state_->bytes.append(bytes); }

Digest Hasher::finish() {
  Digest digest{};
  std::string& bytes = state_->bytes;
  if (bytes.size() <= static_cast<size_t>(INT_MAX)) {
    const unsigned int* words =
        ComputeSHA256(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // The digest is the eight words, most significant byte first.
    for (size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(words[i / 4] >> (24 - 8 * (i % 4)));
  }
  bytes.clear();
  return digest;
}

}  // namespace sha256

/*
 * Feeds the pieces straight into an OpenSSL digest context, so the input itself is not kept. One
 * ok flag carries a failure from construction through update to finish.
 */
#include "base/sha256.hpp"

#include <openssl/evp.h>

namespace sha256 {

struct Hasher::State {
  EVP_MD_CTX* ctx = nullptr;
  bool ok = false;
  ~State() { EVP_MD_CTX_free(ctx); }
};

Hasher::Hasher() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  state_->ok = state_->ctx && EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) == 1;
}

Hasher::~Hasher() = default;

void Hasher::update(std::string_view bytes) {
  if (state_->ok) state_->ok = EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()) == 1;
}

Digest Hasher::finish() {
  Digest digest{};
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (state_->ok && EVP_DigestFinal_ex(state_->ctx, out, &len) == 1 && len == digest.size()) {
    for (size_t i = 0; i < digest.size(); ++i) digest[i] = out[i];
  }
  // A finalised context takes no more data: later updates are skipped and a second finish answers
  // zeros.
  state_->ok = false;
  return digest;
}

}  // namespace sha256

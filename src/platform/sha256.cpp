/*
 * Computes a SHA-256 digest through OpenSSL: the constructor starts it, add() feeds it and
 * hex_digest() ends it, once per object. A failed call clears ok_, after which add() does nothing
 * and the digest is empty.
 */
#include "platform/sha256.h"

#include <openssl/evp.h>

namespace kv::crypto {

struct Sha256::Ctx {
  EVP_MD_CTX* md = nullptr;
  ~Ctx() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : ctx_(std::make_unique<Ctx>()) {
  ctx_->md = EVP_MD_CTX_new();
  ok_ = ctx_->md && EVP_DigestInit_ex(ctx_->md, EVP_sha256(), nullptr) == 1;
}

// Defined here because destroying ctx_ needs the complete Ctx.
Sha256::~Sha256() = default;

void Sha256::add(const void* p, size_t n) {
  if (ok_ && n) ok_ = EVP_DigestUpdate(ctx_->md, p, n) == 1;
}

std::string Sha256::hex_digest() {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!ok_ || EVP_DigestFinal_ex(ctx_->md, d, &len) != 1) {
    ok_ = false;
    return std::string();
  }
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (unsigned i = 0; i < len; ++i) {
    s += digits[d[i] >> 4];
    s += digits[d[i] & 15];
  }
  return s;
}

}  // namespace kv::crypto

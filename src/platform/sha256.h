// SHA-256 from the crypto library, fed in pieces.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kv::crypto {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  // False once the library failed; the digest is then empty.
  bool ok() const { return ok_; }
  void add(const void* p, size_t n);
  // The 64 lower-case hexadecimal digits; empty after a failure.
  std::string hex_digest();

 private:
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
  bool ok_ = true;
};

}  // namespace kv::crypto

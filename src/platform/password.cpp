/*
 * Turns a password into a salted PBKDF2 hash stored in a fixed-size field, and checks a typed
 * password against such a field. Writing and checking both go through derive(), so the code byte
 * and salt kept in the field are enough to repeat the same computation. The first byte of the
 * field picks the comparison verify makes.
 */
#include "platform/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>

namespace kv::pw {
namespace {

bool derive(const std::string& plain, const uint8_t* salt, int code, uint8_t* out) {
  // The bound must come before the shift, because verify passes a byte read from the field: 6
  // gives 1024 << 6 = 65536 rounds, while 200 is refused.
  if (code < 0 || code > kMaxIterationCode) return false;
  int rounds = 1024 << code;
  return PKCS5_PBKDF2_HMAC(plain.data(), int(plain.size()), salt, kSaltSize, rounds, EVP_sha256(),
                           kHashSize, out) == 1;
}

}  // namespace

bool field_empty(const uint8_t* field) { return field[0] == 0; }
bool field_hashed(const uint8_t* field) { return field[0] == kMarker; }

bool hash_into_with(const std::string& plain, const uint8_t* salt, int iteration_code,
                    uint8_t* field) {
  uint8_t hash[kHashSize];
  if (!derive(plain, salt, iteration_code, hash)) return false;
  std::memset(field, 0, kFieldSize);
  field[0] = kMarker;
  field[1] = uint8_t(iteration_code);
  std::memcpy(field + 2, salt, kSaltSize);
  std::memcpy(field + 2 + kSaltSize, hash, kHashSize);
  return true;
}

bool hash_into(const std::string& plain, uint8_t* field) {
  uint8_t salt[kSaltSize];
  if (RAND_bytes(salt, kSaltSize) != 1) return false;
  return hash_into_with(plain, salt, kDefaultIterationCode, field);
}

bool verify(const std::string& plain, const uint8_t* field) {
  if (field_empty(field)) return false;
  if (field_hashed(field)) {
    uint8_t hash[kHashSize];
    if (!derive(plain, field + 2, field[1], hash)) return false;
    // Compares in a time that does not depend on where the bytes differ.
    return CRYPTO_memcmp(hash, field + 2 + kSaltSize, kHashSize) == 0;
  }
  // Old plain form: compared exactly, case-sensitive.
  size_t n = strnlen(reinterpret_cast<const char*>(field), kFieldSize - 1);
  return plain.size() == n && std::memcmp(plain.data(), field, n) == 0;
}

}  // namespace kv::pw

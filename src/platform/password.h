// The one-way form of the standard password, as kept in the 21-byte field of the options
// file. Layout of a field holding the one-way form:
//   byte 0       0x01 marker (a typed password never starts with a control character)
//   byte 1       iteration code c: PBKDF2 runs 1024 << c rounds (c 0..10 accepted)
//   bytes 2..7   salt, 6 random bytes
//   bytes 8..19  first 12 bytes of PBKDF2-HMAC-SHA256(password, salt)
//   byte 20      NUL (the loader always clears the last byte)
// An empty password is a field whose first byte is NUL. Any other first byte means an old
// field holding the password as plain text (up to 20 characters, NUL-terminated).
#pragma once
#include <cstdint>
#include <string>

namespace kv::pw {

constexpr int kFieldSize = 21;
constexpr uint8_t kMarker = 0x01;
constexpr int kSaltSize = 6;
constexpr int kHashSize = 12;
constexpr int kDefaultIterationCode = 6;   // 65536 rounds
constexpr int kMaxIterationCode = 10;

bool field_empty(const uint8_t* field);
bool field_hashed(const uint8_t* field);
// Writes the one-way form of `plain` (ANSI) with a fresh random salt; false when the crypto
// library fails (the field is then left unchanged).
bool hash_into(const std::string& plain, uint8_t* field);
// The same with a given salt and iteration code (tests, reproducible fields).
bool hash_into_with(const std::string& plain, const uint8_t* salt, int iteration_code,
                    uint8_t* field);
// True when `plain` is the password the field holds (one-way or old plain form). An empty
// field accepts nothing here; callers treat it as "no password".
bool verify(const std::string& plain, const uint8_t* field);

}  // namespace kv::pw

/*
 * Makes a key stream from a password and two tables and XORs it over buffers. begin() alters both
 * tables with each password character; apply() then steps through the tables and the password with
 * three separate positions. Unscrambling must therefore start from the same begin() and cover the
 * bytes in the same order.
 */
#include "packer/scrambler.h"

#include <cstring>
#include <initializer_list>

#include "packer/data_tables.h"

namespace kv::packer {

// volatile makes the compiler keep writes to memory that is not read again.
void wipe_secret(void* p, std::size_t n) {
  volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
  for (std::size_t i = 0; i < n; ++i) v[i] = 0;
}

void Scrambler::begin(const uint8_t* data_file, const char* password) {
  wipe();
  data_table(data_file, 4, a_table_);
  data_table(data_file, 5, b_table_);
  std::size_t n = strnlen(password, kPasswordMax);
  std::memcpy(password_, password, n);
  password_[n] = 0;
  for (uint8_t* t : {a_table_, b_table_}) {
    for (std::size_t k = 0; k < n; ++k) {
      unsigned x = static_cast<unsigned char>(password_[k]);
      for (int i = 0; i < 100; ++i) {
        // With t[65] = 5 and t[5] = 9, t[65] becomes 9, t[5] becomes 5 and the walk goes on at 6.
        unsigned y = t[x];  // a byte, so x = y + 1 stays inside both tables
        t[x] = t[y];
        t[y] = uint8_t(y);
        x = y + 1;
      }
    }
  }
  a_ = b_ = c_ = 0;
  active_ = true;
}

void Scrambler::apply(uint8_t* buf, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    buf[i] ^= uint8_t(password_[b_] ^ a_table_[a_] ^ b_table_[c_]);
    if (++a_ == 257) a_ = 0;
    if (++c_ == 263) c_ = 0;
    // Wraps at the terminator that begin() puts after the last character used.
    if (password_[++b_] == 0) b_ = 0;
  }
}

void Scrambler::wipe() {
  wipe_secret(password_, sizeof password_);
  wipe_secret(a_table_, sizeof a_table_);
  wipe_secret(b_table_, sizeof b_table_);
  a_ = b_ = c_ = 0;
  active_ = false;
}

}  // namespace kv::packer

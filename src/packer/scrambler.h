// The password scrambler of archives. It hides the content from a casual look only: it
// is a keyed byte mixing, not encryption, and gives no protection against a determined
// reader. The same operation scrambles and unscrambles.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kv::packer {

constexpr int kPasswordMin = 6;
constexpr int kPasswordMax = 40;

class Scrambler {
 public:
  Scrambler() = default;
  ~Scrambler() { wipe(); }
  Scrambler(const Scrambler&) = delete;
  Scrambler& operator=(const Scrambler&) = delete;

  // Key schedule from tables 4 and 5 of the table file and the password (at most 40
  // characters are used; the caller checks the length and upper-cases it).
  void begin(const uint8_t* data_file, const char* password);
  // Combines n bytes with the key stream; the stream runs on across calls.
  void apply(uint8_t* buf, std::size_t n);
  // Clears the password and the tables.
  void wipe();
  bool active() const { return active_; }

 private:
  uint8_t a_table_[257] = {};
  uint8_t b_table_[263] = {};
  char password_[kPasswordMax + 1] = {};
  unsigned a_ = 0, b_ = 0, c_ = 0;
  bool active_ = false;
};

// Overwrites a password buffer so it does not linger in memory.
void wipe_secret(void* p, std::size_t n);

}  // namespace kv::packer

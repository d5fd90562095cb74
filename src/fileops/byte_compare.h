// The byte-for-byte comparison of two files, shared by compare and by copy's "&Comparer...".
#pragma once
#include <cstdint>
#include <string>

namespace kv {

constexpr int kCompareHalf = 30720;  // each file's half of the 61440-byte copy buffer

// How both files are opened: past the caches, leaving their access times alone.
unsigned compare_read_mode();

// "Différence dans l'octet N  : Original=$XX, Comparé=$XX" with the offset whole.
std::string difference_text(uint64_t offset, uint8_t original, uint8_t compared);

// What a comparison that is not quiet asks of its caller.
struct CompareHooks {
  // A difference at `offset` (from 0): 0 ends the file (2196), 1 goes on with the next
  // byte, 2 cancels (3670).
  int (*difference)(uint64_t offset, uint8_t original, uint8_t compared, void* ctx) = nullptr;
  // After each chunk: nonzero when the user asked to cancel (3670).
  int (*poll_cancel)(void* ctx) = nullptr;
  void* ctx = nullptr;
};

// Compares the file `source` with the file `compared`: 0 when they are identical, else the
// first message met: 2017 (source not opened), 2018 (source not read), 2032 (compared
// file not opened), 2033 (compared file not read), 2196 (contents differ), 2195 (sizes
// differ), 3670 (cancelled). `quiet`: the first difference ends with 2196, no hooks are
// called. `buffer` is the copy buffer (61440 bytes) or nullptr (one is allocated). Neither
// file is changed.
int byte_compare(const char* source, const char* compared, bool quiet, char* buffer = nullptr,
                 const CompareHooks* hooks = nullptr);

}  // namespace kv

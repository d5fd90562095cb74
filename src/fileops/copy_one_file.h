// Copying one file for copy and move: through the copy buffer with cancel polling between
// pieces, with the date, time and attributes of its walk record.
//
// The target is never left half made: a new target is created exclusively and removed
// again after any failure; an existing target is replaced only once the new contents are
// complete (they go to a new file beside it first), so a failure leaves it as it was. A
// source and target that are one file under two names are refused before anything is
// touched. A symbolic link is copied as a link where the target's drive keeps links.
#pragma once
#include <cstdint>
#include <string>

namespace kv {

struct CopyFileJob {
  std::string source, target;
  uint16_t time = 0, date = 0;  // DOS packing, from the walk record
  uint8_t attr = 0;             // DOS bits of the record (archive, hidden, read-only, system)
  bool overwrite = false;       // the target exists and is replaced
  bool single = false;          // single-entry mode: no cancel polling, no archive options
  int options = 0;              // kCopySetTargetArchive, kCopyClearSourceArchive
  char* buffer = nullptr;       // the copy buffer (kCopyBufferSize bytes); nullptr: its own
  int (*poll_cancel)() = nullptr;           // 1 when the user asked to cancel
  void (*created)(void* ctx) = nullptr;     // a new target name has just been made
  void* ctx = nullptr;
};

struct CopyFileResult {
  bool created = false;         // a new target name was made
  bool removed = false;         // ... and removed again after the failure
  bool existing_kept = false;   // the failure left an existing target as it was
  uint8_t target_attr = 0;      // DOS bits written to the target (success)
  uint8_t source_attr = 0;      // DOS bits of the source afterwards
  bool link = false;            // copied as a symbolic link
};

// 0, or the message: 2031 (one file under two names), 2017, 2018, 2022, 2023, 2024, 2020,
// 2013, 2027 (attributes of the existing target), 2026 (attributes of the source), 3670
// (cancelled), 4000 (a file too large for DOS), 2071.
int copy_one_file(const CopyFileJob& job, CopyFileResult& out);

// Size of the pieces moved between two cancel polls when the drives copy in the kernel.
constexpr uint64_t kCopyPiece = 8u << 20;

}  // namespace kv

// A file read through the DOS layer for the viewer and the printer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "panes/dir_entry.h"
#include "services/fs.h"
#include "viewing/view_format.h"

namespace kv {

// A read that ends before the size the entry promised is a failed read, never the end of the
// file (a placeholder entry promises nothing).
class DosSource : public ByteSource {
 public:
  DosSource(int h, uint64_t promised) : h_(h), promised_(promised) {}
  long long read(uint8_t* buf, size_t n) override {
    const long long got = fs_read_huge(h_, buf, n);
    if (got < 0) return -1;
    if (got == 0 && promised_ != kPlaceholderSize && at_ < promised_) return -1;
    at_ += uint64_t(got);
    return got;
  }

 private:
  int h_;
  uint64_t promised_;
  uint64_t at_ = 0;
};

}  // namespace kv

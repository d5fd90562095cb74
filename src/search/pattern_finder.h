// Finding a compiled pattern in a buffer quickly: two of its elements (the ones least likely
// to occur) are compared sixteen positions at a time, and only the positions where both fit
// are tried element by element. The result is the same as trying the pattern at every
// offset in turn.
#pragma once
#include <cstddef>
#include <cstdint>

#include "search/search_pattern.h"

namespace kv {

class PatternFinder {
 public:
  PatternFinder() = default;
  explicit PatternFinder(const SearchPattern& p);

  // The first position in [pos, end) where the whole pattern matches without passing end;
  // `end` when there is none.
  size_t find(const uint8_t* buf, size_t pos, size_t end) const;
  int length() const { return pattern_.count; }

 private:
  struct Anchor {
    int offset = 0;
    uint8_t a = 0, b = 0;   // the element's byte or its two forms (equal for an exact byte)
  };
  size_t find_scalar(const uint8_t* buf, size_t pos, size_t last) const;

  SearchPattern pattern_;
  Anchor first_, second_;
  bool anchored_ = false;
  bool two_ = false;
};

}  // namespace kv

// One step of the view's formatting: lines made in small batches until the file ends, a
// message ends it, or the slice's time is used, so that a page key waits about one slice.
#pragma once
#include <chrono>
#include <cstddef>

namespace kv {

constexpr auto kFormatSlice = std::chrono::milliseconds(4);
// Lines between looks at the clock: a batch of the longest lines stays well under 1 ms.
constexpr size_t kFormatBatch = 128;

// more(n) makes up to n lines and gives 0 or the message that ended the file; done() is
// true once the file is finished. Gives 0 or that message.
template <class More, class Done>
int format_slice(More&& more, Done&& done, std::chrono::steady_clock::duration slice = kFormatSlice) {
  const auto until = std::chrono::steady_clock::now() + slice;
  while (!done()) {
    if (int rc = more(kFormatBatch)) return rc;
    if (std::chrono::steady_clock::now() >= until) break;
  }
  return 0;
}

}  // namespace kv

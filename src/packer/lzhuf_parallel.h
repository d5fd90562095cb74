// The compressor's string search run ahead of the coder by worker threads.
//
// Which strings are inserted into and removed from the search trees does not depend on the
// coder's choices: step j removes the string that leaves the ring and inserts the string at
// input position j. And each of the 256 trees (one per first byte) changes only by its own
// insertions and removals. So the trees are shared out among workers, each keeping a copy
// of the ring and links of its own; a worker plays every step but touches only its trees,
// and the match each insertion gives is the one the single-threaded search gives, bit for
// bit. The coder then reads the match at each token start.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kv::packer::lzh {

class ParallelSearch {
 public:
  static constexpr int kBlock = 1 << 16;  // steps per block
  static constexpr int kSlots = 3;        // blocks in flight: coded, searched, filled

  ParallelSearch();
  ~ParallelSearch();
  ParallelSearch(const ParallelSearch&) = delete;
  ParallelSearch& operator=(const ParallelSearch&) = delete;

  // Starts up to `workers` threads; `sample` (the first input bytes) decides which trees
  // go to which worker. Returns the number started (0: none could be).
  int start(int workers, const uint8_t* sample, std::size_t n);

  // Block k covers steps k * kBlock ... + kBlock - 1 and holds input bytes from k * kBlock
  // on: kBlock + 60 of them, or fewer at the end of the input. The caller fills the block's
  // bytes, then posts it with how many it holds and, when the input ends in them, the
  // input size (otherwise UINT64_MAX). Blocks are posted in order; a block's slot is
  // filled again only once the block kSlots before it is no longer read.
  // Null when the memory cannot be had (then start gives 0).
  uint8_t* input(uint64_t k);
  void post(uint64_t k, std::size_t bytes, uint64_t size);

  // Waits until block k is searched; then the match code of the insertion at step j of
  // the block (the search's "best": 60 - length above bit 13, distance code below).
  const uint32_t* matches(uint64_t k);

 private:
  // Made when first wanted: a short input only ever fills block 0's bytes.
  struct Slot {
    std::unique_ptr<uint8_t[]> bytes;
    std::unique_ptr<uint32_t[]> best;
    std::size_t count = 0;
    uint64_t size = 0;
  };
  struct Worker;
  void run(Worker& w);

  Slot slots_[kSlots];
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;
  std::mutex mu_;
  std::condition_variable posted_cv_, done_cv_;
  uint64_t posted_ = 0;  // blocks posted
  bool stop_ = false;
};

}  // namespace kv::packer::lzh

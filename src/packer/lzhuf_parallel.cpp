#include "packer/lzhuf_parallel.h"

#include <algorithm>
#include <array>
#include <new>
#include <system_error>

#include "packer/lzhuf_search.h"

namespace kv::packer::lzh {

struct ParallelSearch::Worker {
  SearchTrees trees;
  uint8_t ring[kRingBytes];
  bool mine[256];
  uint64_t done = 0;  // blocks searched (under mu_)
};

ParallelSearch::ParallelSearch() = default;

ParallelSearch::~ParallelSearch() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    stop_ = true;
  }
  posted_cv_.notify_all();
  for (std::thread& t : threads_) t.join();
}

uint8_t* ParallelSearch::input(uint64_t k) {
  Slot& s = slots_[k % kSlots];
  if (!s.bytes) s.bytes.reset(new (std::nothrow) uint8_t[kBlock + 64]);
  return s.bytes.get();
}

int ParallelSearch::start(int workers, const uint8_t* sample, std::size_t n) {
  workers = std::clamp(workers, 1, 16);
  for (uint64_t k = 0; k < kSlots; ++k) {
    Slot& s = slots_[k];
    if (!s.best) s.best.reset(new (std::nothrow) uint32_t[kBlock]);
    if (!input(k) || !s.best) return 0;
  }
  // Value-initialised: links and rings start zeroed, as in the single search.
  for (int i = 0; i < workers; ++i) {
    std::unique_ptr<Worker> w(new (std::nothrow) Worker());
    if (!w) break;
    workers_.push_back(std::move(w));
  }
  if (workers_.empty()) return 0;
  // The trees go out by how often their first byte occurs, the most frequent first, each
  // to the worker with the least so far.
  std::array<uint64_t, 256> count{};
  for (std::size_t i = 0; i < n; ++i) ++count[sample[i]];
  std::array<int, 256> order;
  for (int b = 0; b < 256; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return count[a] > count[b]; });
  std::vector<uint64_t> load(workers_.size(), 0);
  for (int b : order) {
    std::size_t least = std::min_element(load.begin(), load.end()) - load.begin();
    load[least] += count[b] + 1;
    for (std::size_t w = 0; w < workers_.size(); ++w) workers_[w]->mine[b] = w == least;
  }
  for (auto& w : workers_) {
    try {
      threads_.emplace_back([this, p = w.get()] { run(*p); });
    } catch (const std::system_error&) {
      break;
    }
  }
  if (threads_.size() < workers_.size()) {
    // Trees of workers that did not start would never be searched: give up on all.
    {
      std::lock_guard<std::mutex> lk(mu_);
      stop_ = true;
    }
    posted_cv_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    workers_.clear();
    return 0;
  }
  return int(workers_.size());
}

void ParallelSearch::post(uint64_t k, std::size_t bytes, uint64_t size) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    Slot& s = slots_[k % kSlots];
    s.count = bytes;
    s.size = size;
    posted_ = k + 1;
  }
  posted_cv_.notify_all();
}

const uint32_t* ParallelSearch::matches(uint64_t k) {
  std::unique_lock<std::mutex> lk(mu_);
  done_cv_.wait(lk, [&] {
    for (auto& w : workers_)
      if (w->done <= k) return false;
    return true;
  });
  return slots_[k % kSlots].best.get();
}

void ParallelSearch::run(Worker& w) {
  SearchTrees& t = w.trees;
  uint8_t* ring = w.ring;
  Matcher m{t, ring};
  for (uint64_t k = 0;; ++k) {
    std::size_t count;
    uint64_t size;
    {
      std::unique_lock<std::mutex> lk(mu_);
      posted_cv_.wait(lk, [&] { return stop_ || posted_ > k; });
      if (stop_) return;
      count = slots_[k % kSlots].count;
      size = slots_[k % kSlots].size;
    }
    Slot& sl = slots_[k % kSlots];
    const uint8_t* in = sl.bytes.get();
    uint32_t* best = sl.best.get();
    const uint64_t first = k * uint64_t(kBlock);
    std::size_t i = 0;
    if (k == 0) {
      // The ring as the coder starts it: blanks, then the first 60 bytes, with the copy
      // of positions 0-58 behind the end.
      for (int b = kRing + 1; b <= kRing + 256; ++b) t.right(b) = kNil;
      for (int p = 0; p < kRing; ++p) t.up[p] = kNil;
      std::memset(ring, ' ', kStart);
      std::memcpy(ring + kStart, in, std::min<std::size_t>(count, kLook));
      std::memcpy(ring + kRing, ring, kLook - 1);
      if (w.mine[' '])
        for (int d = 1; d <= kLook; ++d) m.insert_best(kStart - d);
      if (w.mine[in[0]]) best[0] = m.insert_best(kStart);
      i = 1;
    }
    // Steps past the end of the input only remove strings: nothing reads their trees.
    const std::size_t end = size - first < uint64_t(kBlock) ? std::size_t(size - first) : kBlock;
    for (; i < end; ++i) {
      const uint64_t j = first + i;
      const int s = int((j - 1) & (kRing - 1));
      const int r = int((j + kStart) & (kRing - 1));
      if (t.up[s] != kNil) m.remove(s);
      if (j + kLook - 1 < size) {
        const uint8_t c = in[i + kLook - 1];
        ring[s] = c;
        if (s < kLook - 1) ring[s + kRing] = c;
      }
      if (w.mine[ring[r]]) best[i] = m.insert_best(r);
    }
    {
      std::lock_guard<std::mutex> lk(mu_);
      w.done = k + 1;
    }
    done_cv_.notify_all();
  }
}

}  // namespace kv::packer::lzh

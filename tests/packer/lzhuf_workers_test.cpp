// The search on worker threads gives the code of the coder's own search, byte for byte,
// whatever the number of workers and wherever the input ends against the blocks they
// share out; failures and cancel met while they run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "packer/lzhuf.h"
#include "test_data.h"

using namespace kv::packer;
using kvtest::pk::tables;

namespace {

constexpr std::size_t kBlock = 65536;  // steps a block of the workers holds

std::vector<uint8_t> concat(std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> v;
  for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

struct Case {
  const char* name;
  std::vector<uint8_t> data;
};

std::vector<Case> cases() {
  using namespace kvtest::pk;
  std::vector<Case> v;
  v.push_back({"text over three blocks", text_bytes(11, 3 * kBlock + 1000)});
  v.push_back({"the shortest input the workers take", text_bytes(12, kBlock + 60)});
  v.push_back({"one byte more", text_bytes(13, kBlock + 61)});
  v.push_back({"ends inside the bytes a block shares with the next",
               concat({random_bytes(14, kBlock), text_bytes(14, kBlock + 30)})});
  v.push_back({"ends at a block edge", text_bytes(15, 2 * kBlock)});
  v.push_back({"one tree only", std::vector<uint8_t>(3 * kBlock + 7, 0)});
  v.push_back({"blanks first, matching the ring's start",
               concat({std::vector<uint8_t>(700, ' '), text_bytes(16, 2 * kBlock)})});
  v.push_back({"random then text then zeros",
               concat({random_bytes(17, 90000), text_bytes(17, 90000), std::vector<uint8_t>(40000, 0)})});
  return v;
}

struct FailingSource : ByteSource {
  std::vector<uint8_t> data;
  std::size_t pos = 0, fail_at = 0;
  long read(uint8_t* buf, std::size_t n) override {
    if (pos >= fail_at) return -1;
    n = std::min(n, fail_at - pos);
    std::memcpy(buf, data.data() + pos, n);
    pos += n;
    return long(n);
  }
};

struct CancelAfter {
  int calls = 0, limit = 0;
  static bool fn(void* ctx, uint64_t) {
    auto* c = static_cast<CancelAfter*>(ctx);
    return ++c->calls < c->limit;
  }
};

}  // namespace

TEST(LzhufWorkers, SameCodeAsOneThread) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> alone, back;
    LzhufStats st0;
    ASSERT_EQ(0, lzhuf_compress_buffer(tables(), c.data.data(), c.data.size(), alone, &st0, 0));
    for (int workers : {1, 2, 3, 5}) {
      SCOPED_TRACE(workers);
      std::vector<uint8_t> code;
      LzhufStats st;
      ASSERT_EQ(0, lzhuf_compress_buffer(tables(), c.data.data(), c.data.size(), code, &st, workers));
      EXPECT_TRUE(code == alone) << code.size() << " bytes against " << alone.size();
      EXPECT_EQ(st.symbols, st0.symbols);
    }
    ASSERT_EQ(0, lzhuf_expand_buffer(tables(), alone.data(), alone.size(), c.data.size(), back));
    EXPECT_TRUE(back == c.data);
  }
}

TEST(LzhufWorkers, ReadFailureCancelAndWriteFailure) {
  auto data = kvtest::pk::text_bytes(21, 4 * kBlock);
  uint64_t len = 0;
  for (std::size_t fail_at : {kBlock + 60, 2 * kBlock + 100, 3 * kBlock + 59}) {
    SCOPED_TRACE(fail_at);
    FailingSource src;
    src.data = data;
    src.fail_at = fail_at;
    std::vector<uint8_t> out;
    MemorySink sink(out);
    EXPECT_EQ(2018, lzhuf_compress(tables(), src, sink, Progress{}, &len, nullptr, 3));
  }
  {
    MemorySource src(data);
    std::vector<uint8_t> out;
    MemorySink sink(out);
    CancelAfter c;
    c.limit = 100;  // well inside the second block
    EXPECT_EQ(3670, lzhuf_compress(tables(), src, sink, Progress{&CancelAfter::fn, &c}, &len, nullptr, 2));
    EXPECT_EQ(c.calls, 100);
  }
  {
    struct ShortSink : ByteSink {
      std::size_t allow = 20000;
      bool write(const uint8_t*, std::size_t n) override {
        if (n > allow) return false;
        allow -= n;
        return true;
      }
    } sink;
    MemorySource src(data);
    EXPECT_EQ(2023, lzhuf_compress(tables(), src, sink, Progress{}, &len, nullptr, 2));
  }
}

namespace {

// Looks for cancel as the engine would at the screen: the largest step of input between two
// looks, and the time from the first "cancel" answer to the engine's return.
struct CancelWatch {
  uint64_t last = 0, widest = 0, cancel_at = 0;
  std::chrono::steady_clock::time_point asked{};
  static bool fn(void* ctx, uint64_t count) {
    auto* w = static_cast<CancelWatch*>(ctx);
    w->widest = std::max(w->widest, count - w->last);
    w->last = count;
    if (count < w->cancel_at) return true;
    if (w->asked == std::chrono::steady_clock::time_point{}) w->asked = std::chrono::steady_clock::now();
    return false;
  }
};

}  // namespace

TEST(LzhufWorkers, CancelInsideALargeFileAnswersQuickly) {
  const std::vector<uint8_t> data = kvtest::pk::text_bytes(21, 6 << 20);
  for (int workers : {0, 2}) {
    SCOPED_TRACE(workers);
    MemorySource src(data);
    std::vector<uint8_t> out;
    MemorySink sink(out);
    CancelWatch w;
    w.cancel_at = 3 << 20;  // half way through
    uint64_t len = 0;
    EXPECT_EQ(3670, lzhuf_compress(tables(), src, sink, Progress{&CancelWatch::fn, &w}, &len, nullptr, workers));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w.asked).count();
    EXPECT_GE(w.last, w.cancel_at);
    EXPECT_LT(w.last, uint64_t(data.size()));  // it stopped inside the file
    EXPECT_LE(w.widest, uint64_t(64 << 10));   // looked at least every 64 KiB of input
    EXPECT_LT(ms, 50.0);
  }
}

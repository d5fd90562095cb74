#include "packer/lzhuf.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "packer/data_tables.h"
#include "packer/lzhuf_parallel.h"
#include "packer/lzhuf_search.h"

namespace kv::packer {

namespace {

using namespace lzh;

constexpr int kSymbols = 256 - kThreshold + kLook;  // 314
constexpr int kNodes = 2 * kSymbols - 1;            // 627
constexpr int kRoot = kNodes - 1;                   // 626
constexpr unsigned kFreqLimit = 0x8000;
constexpr std::size_t kIoBuffer = 65536;

constexpr int kMsgRead = 2018, kMsgWrite = 2023, kMsgCancel = 3670, kMsgNoMemory = 2044,
              kMsgNoLinkMemory = 2071, kMsgBadTables = 2091;

// The adaptive Huffman code over the 314 symbols, shared by both directions.
struct HuffTree {
  static constexpr int kSpare = kNodes + kSymbols;
  // freq[kNodes] and the 7 after it are sentinels, so eight can be read from any node.
  uint16_t freq[kNodes + 8];
  uint16_t child[kNodes];
  uint16_t parent[kNodes + kSymbols + 1];
  uint32_t rebuilds = 0;

  void init() {
    for (int i = 0; i < kSymbols; ++i) {
      freq[i] = 1;
      child[i] = uint16_t(i + kNodes);
      parent[i + kNodes] = uint16_t(i);
    }
    for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
      freq[j] = uint16_t(freq[i] + freq[i + 1]);
      child[j] = uint16_t(i);
      parent[i] = parent[i + 1] = uint16_t(j);
    }
    for (int i = kNodes; i < kNodes + 8; ++i) freq[i] = 0xFFFF;
    parent[kRoot] = 0;
  }

  void rebuild() {
    ++rebuilds;
    int j = 0;
    for (int i = 0; i < kNodes; ++i) {
      if (child[i] >= kNodes) {
        freq[j] = uint16_t((freq[i] + 1u) / 2u);
        child[j] = child[i];
        ++j;
      }
    }
    for (int i = 0, jj = kSymbols; jj < kNodes; i += 2, ++jj) {
      unsigned f = unsigned(freq[i]) + freq[i + 1];
      int k = jj - 1;
      while (f < freq[k]) --k;
      ++k;
      std::memmove(&freq[k + 1], &freq[k], sizeof(uint16_t) * std::size_t(jj - k));
      freq[k] = uint16_t(f);
      std::memmove(&child[k + 1], &child[k], sizeof(uint16_t) * std::size_t(jj - k));
      child[k] = uint16_t(i);
    }
    for (int i = 0; i < kNodes; ++i) {
      int k = child[i];
      if (k >= kNodes) {
        parent[k] = uint16_t(i);
      } else {
        parent[k] = parent[k + 1] = uint16_t(i);
      }
    }
  }

  // The last index l > k with freq[l] < f, given freq[k + 1] < f. The frequencies after
  // k are in ascending order (the sentinel ends them), so this is where the run of
  // frequency f - 1 that starts after k ends; eight frequencies are compared at once.
  int last_below(int k, unsigned f) const {
#if defined(__SSE2__)
    const __m128i fv = _mm_set1_epi16(short(f));
    for (int i = k + 1;; i += 8) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(freq + i));
      // x >= f where f - x saturates to zero
      __m128i ge = _mm_cmpeq_epi16(_mm_subs_epu16(fv, x), _mm_setzero_si128());
      unsigned m = unsigned(_mm_movemask_epi8(ge));
      if (m) return i + (std::countr_zero(m) >> 1) - 1;
    }
#else
    int lo = k + 1;  // freq[lo] < f is known
    int step = 1;
    int hi = lo + 1;
    while (freq[hi] < f) {
      lo = hi;
      step <<= 1;
      hi = lo + step;
      if (hi > kNodes) {
        hi = kNodes;
        break;
      }
    }
    // freq[lo] < f <= freq[hi]
    while (hi - lo > 1) {
      int mid = (lo + hi) >> 1;
      if (freq[mid] < f) lo = mid; else hi = mid;
    }
    return lo;
#endif
  }

  void update(int s) {
    if (freq[kRoot] == kFreqLimit) rebuild();
    int k = parent[s + kNodes];
    do {
      unsigned f = ++freq[k];
      if (f > freq[k + 1]) {
        int l = last_below(k, f);
        freq[k] = freq[l];
        freq[l] = uint16_t(f);
        int c = child[k];
        int d = child[l];
        child[l] = uint16_t(c);
        child[k] = uint16_t(d);
        // A leaf has one parent entry, an inner node two (its children are a pair);
        // a leaf's second write goes to a spare slot.
        parent[c] = uint16_t(l);
        parent[c < kNodes ? c + 1 : kSpare] = uint16_t(l);
        parent[d] = uint16_t(k);
        parent[d < kNodes ? d + 1 : kSpare] = uint16_t(k);
        k = l;
      }
      k = parent[k];
    } while (k != 0);
  }
};

struct PositionCode {
  uint8_t p_len[64], p_code[64], d_len[256], d_code[256];
  void load(const uint8_t* file) {
    data_table(file, 0, p_len);
    data_table(file, 1, p_code);
    data_table(file, 2, d_len);
    data_table(file, 3, d_code);
  }
};

// ---------------------------------------------------------------------------------------
// Compression

struct Encoder {
  HuffTree tree;
  PositionCode pos;
  // Ring with the first 59 bytes repeated behind its end, plus room for word compares.
  uint8_t ring[kRing + kLook + 8];
  uint8_t inbuf[kIoBuffer];
  uint8_t outbuf[kIoBuffer];
  // Output
  uint64_t acc = 0;
  int nbits = 0;
  std::size_t out_fill = 0;
  uint64_t out_total = 0;
  bool write_failed = false;
  ByteSink* sink = nullptr;
  unsigned max_bits = 0;
  uint64_t symbols = 0;

  void flush_out() {
    if (out_fill && !write_failed) {
      if (!sink->write(outbuf, out_fill)) write_failed = true;
    }
    out_total += out_fill;
    out_fill = 0;
  }
  // Sends the top n bits (n <= 32) of v.
  void put_bits(int n, uint32_t v) {
    acc |= (uint64_t(v) << 32) >> nbits;
    nbits += n;
    while (nbits >= 8) {
      outbuf[out_fill++] = uint8_t(acc >> 56);
      acc <<= 8;
      nbits -= 8;
    }
  }
  void send_symbol(int s) {
    // The code is built in a 32-bit register: an adaptive tree can grow deeper than 16
    // levels, and a 16-bit register would drop the first bits of such a code.
    uint32_t code = 0;
    int len = 0;
    int k = tree.parent[s + kNodes];
    do {
      code >>= 1;
      if (k & 1) code |= 0x80000000u;
      ++len;
      k = tree.parent[k];
    } while (k != kRoot);
    put_bits(len, code);
    if (unsigned(len) > max_bits) max_bits = unsigned(len);
    ++symbols;
    tree.update(s);
  }
  void send_position(unsigned p) {
    unsigned u = p >> 6;
    put_bits(pos.p_len[u], uint32_t(pos.p_code[u]) << 24);
    put_bits(6, uint32_t(p & 63) << 26);
  }
};

// ---------------------------------------------------------------------------------------
// Expansion

struct Decoder {
  HuffTree tree;
  PositionCode pos;
  // The output window: the last kRing bytes written (blanks before the first) and then the
  // block being filled. A match copies from the window itself, so there is no ring to keep.
  uint8_t win[kRing + kIoBuffer];
  uint8_t inbuf[kIoBuffer];
  const uint8_t* ip = inbuf;
  const uint8_t* iend = inbuf;
  bool eof = false;
  bool read_failed = false;
  ByteSource* source = nullptr;
  uint64_t bitbuf = 0;  // left-aligned; bits past bitcnt are either zero or the stream's own
  int bitcnt = 0;
  unsigned max_bits = 0;
  uint64_t symbols = 0;

  void refill() {
    if (bitcnt <= 56 && iend - ip >= 8) {
      // Eight bytes at once; the whole bytes that fit are taken, the rest of the word lands
      // where the next refill puts the same bits again.
      uint64_t w;
      std::memcpy(&w, ip, 8);
      if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
      bitbuf |= w >> bitcnt;
      int take = (64 - bitcnt) >> 3;
      ip += take;
      bitcnt += take * 8;
      return;
    }
    while (bitcnt <= 56) {
      if (ip == iend) {
        if (eof) return;
        long n = source->read(inbuf, kIoBuffer);
        if (n <= 0) {
          if (n < 0) read_failed = true;
          eof = true;
          return;
        }
        ip = inbuf;
        iend = inbuf + n;
      }
      bitbuf |= uint64_t(*ip++) << (56 - bitcnt);
      bitcnt += 8;
    }
  }
  // -1 when the code has ended.
  int receive_symbol() {
    if (bitcnt < 32) refill();
    int c = tree.child[kRoot];
    uint64_t b = bitbuf;
    int avail = bitcnt;
    int len = 0;
    while (c < kNodes) {
      if (len == avail) {
        // Only near the end of the input (or on a code deeper than the bits held).
        bitbuf = b;
        bitcnt = 0;
        refill();
        if (bitcnt == 0) return -1;
        b = bitbuf;
        avail = len + bitcnt;
      }
      c = tree.child[c + int(b >> 63)];
      b <<= 1;
      ++len;
    }
    bitbuf = b;
    bitcnt = avail - len;
    if (unsigned(len) > max_bits) max_bits = unsigned(len);
    ++symbols;
    c -= kNodes;
    tree.update(c);
    return c;
  }
  int receive_position() {
    // 8 bits, then up to 6 more for the code, then 6 plain bits
    if (bitcnt < 20) refill();
    if (bitcnt < 8) return -1;
    unsigned i = unsigned(bitbuf >> 56);
    int extra = pos.d_len[i] + 6 - 8;  // bits beyond the first byte
    if (bitcnt < 8 + extra) return -1;
    unsigned v = unsigned(bitbuf >> (64 - 8 - extra));
    bitbuf <<= 8 + extra;
    bitcnt -= 8 + extra;
    return int((unsigned(pos.d_code[i]) << 6) | (v & 63));
  }
};

bool tables_ok(const uint8_t* tables) { return tables && validate_lzhuf_tables(tables) == 0; }

// The plain search: one thread, steps paired where they cannot see each other.
int code_sequential(Encoder& e, SearchTrees& t, ByteSource& in, const Progress& progress,
                    bool& read_failed) {
  const uint8_t* ip = e.inbuf;
  const uint8_t* iend = e.inbuf;
  bool in_end = false;
  auto next_byte = [&](int* c) -> bool {
    if (ip == iend) {
      if (in_end) return false;
      long n = in.read(e.inbuf, kIoBuffer);
      if (n <= 0) {
        if (n < 0) read_failed = true;
        in_end = true;
        return false;
      }
      ip = e.inbuf;
      iend = e.inbuf + n;
    }
    *c = *ip++;
    return true;
  };

  uint8_t* ring = e.ring;
  int c = 0;
  int len = 0;
  int r = kStart;
  while (len < kLook && next_byte(&c)) ring[r + len++] = uint8_t(c);
  if (read_failed) return kMsgRead;
  if (len == 0) return 0;  // nothing to code: an empty code

  for (int i = kRing + 1; i <= kRing + 256; ++i) t.right(i) = kNil;
  for (int i = 0; i < kRing; ++i) t.up[i] = kNil;
  std::memset(ring, ' ', kStart);
  // The copy behind the end mirrors positions 0-58 from the start.
  std::memcpy(ring + kRing, ring, kLook - 1);

  Matcher m{t, ring};
  for (int i = 1; i <= kLook; ++i) m.insert(r - i);
  m.insert(r);

  uint64_t total = uint64_t(len), reported = 0;
  int s = 0;
  // A pair of steps can end one token and begin the next: `ahead` is then 1, and
  // ahead_best the match found for the string after the token's last.
  int ahead = 0;
  unsigned ahead_best = 0;
  do {
    if (e.out_fill > kIoBuffer - 64) e.flush_out();
    if (m.match_length > len) m.match_length = len;
    if (m.match_length <= kThreshold) {
      m.match_length = 1;
      e.send_symbol(ring[r]);
    } else {
      e.send_symbol(255 - kThreshold + m.match_length);
      e.send_position(unsigned(m.match_position));
    }
    const int last = m.match_length;
    int i = 0;
    if (ahead) {
      // The first step of this token is done already.
      ahead = 0;
      i = 1;
      r = (r + 1) & (kRing - 1);
      if (last == 1) m.set_match(ahead_best);
    }
    while (i < last) {
      // Two steps at once when the two new strings are in different trees and the string
      // leaving second is not in the tree of the first: then no step changes what the
      // other sees, and the two searches can go side by side.
      if (iend - ip >= 2) {
        const int r1 = (r + 1) & (kRing - 1), r2 = (r + 2) & (kRing - 1);
        const int s2 = (s + 1) & (kRing - 1);
        if (ring[r1] != ring[r2] && (t.up[s2] == kNil || ring[s2] != ring[r1])) {
          m.remove(s);
          ring[s] = ip[0];
          if (s < kLook - 1) ring[s + kRing] = ip[0];
          m.remove(s2);
          ring[s2] = ip[1];
          if (s2 < kLook - 1) ring[s2 + kRing] = ip[1];
          ip += 2;
          total += 2;
          s = (s + 2) & (kRing - 1);
          unsigned b1, b2;
          m.insert2(r1, r2, &b1, &b2);
          if (i + 2 <= last) {
            r = r2;
            i += 2;
            if (i == last) m.set_match(b2);
          } else {
            // r2 begins the next token.
            r = r1;
            i += 1;
            m.set_match(b1);
            ahead = 1;
            ahead_best = b2;
          }
          continue;
        }
      }
      if (!next_byte(&c)) break;
      ++total;
      m.remove(s);
      ring[s] = uint8_t(c);
      if (s < kLook - 1) ring[s + kRing] = uint8_t(c);
      s = (s + 1) & (kRing - 1);
      r = (r + 1) & (kRing - 1);
      m.insert(r);
      ++i;
    }
    if (total > reported + 1000) {
      reported = total;
      if (!progress.report(total)) return kMsgCancel;
    }
    while (i++ < last) {
      m.remove(s);
      s = (s + 1) & (kRing - 1);
      r = (r + 1) & (kRing - 1);
      if (--len) m.insert(r);
    }
  } while (len > 0);

  if (!progress.report(total)) return kMsgCancel;
  return 0;
}

// Reads until n bytes or the end; a failure ends the reading and is noted.
std::size_t read_full(ByteSource& in, uint8_t* buf, std::size_t n, bool& failed) {
  std::size_t got = 0;
  while (got < n) {
    long k = in.read(buf + got, n - got);
    if (k <= 0) {
      if (k < 0) failed = true;
      break;
    }
    got += std::size_t(k);
  }
  return got;
}

// The bytes read first, then the rest of the source (or its failure, met while reading them).
class PrefixSource : public ByteSource {
 public:
  PrefixSource(const uint8_t* head, std::size_t n, bool failed, ByteSource& rest)
      : head_(head), n_(n), failed_(failed), rest_(rest) {}
  long read(uint8_t* buf, std::size_t n) override {
    if (pos_ < n_) {
      std::size_t k = std::min(n, n_ - pos_);
      std::memcpy(buf, head_ + pos_, k);
      pos_ += k;
      return long(k);
    }
    return failed_ ? -1 : rest_.read(buf, n);
  }

 private:
  const uint8_t* head_;
  std::size_t n_, pos_ = 0;
  bool failed_;
  ByteSource& rest_;
};

// Workers for the search of a long input: the cores but one, which the coder keeps.
int default_workers() {
  unsigned n = std::thread::hardware_concurrency();
  return n <= 1 ? 0 : int(std::min(n - 1, 4u));
}

// The coder over matches searched ahead by the workers; block 0 holds the first
// kBlock + 60 input bytes.
int code_parallel(Encoder& e, ParallelSearch& ps, ByteSource& in, const Progress& progress,
                  bool& read_failed) {
  constexpr uint64_t kBlock = ParallelSearch::kBlock;
  constexpr uint64_t kUnknown = UINT64_MAX;
  uint64_t size = kUnknown;  // known once the input ends
  ps.post(0, kBlock + kLook, kUnknown);
  uint64_t posted = 1;
  // Block k starts with the last 60 bytes of block k - 1, or with what is left of them
  // when the input ended in them (their steps still insert strings).
  auto post_next = [&] {
    uint8_t* b = ps.input(posted);
    const uint64_t first = posted * kBlock;
    const std::size_t carried = size == kUnknown ? std::size_t(kLook) : std::size_t(size - first);
    std::memcpy(b, ps.input(posted - 1) + kBlock, carried);
    std::size_t got = 0;
    if (size == kUnknown) {
      got = read_full(in, b + kLook, kBlock, read_failed);
      if (got < kBlock) size = first + kLook + got;
    }
    ps.post(posted, carried + got, size);
    ++posted;
  };
  uint64_t j = 0, reported = 0, block = kUnknown;
  const uint32_t* best = nullptr;
  const uint8_t* bytes = nullptr;
  while (j < size) {
    const uint64_t k = j / kBlock;
    if (k != block) {
      // The search stays a block ahead of the coder.
      while (posted <= k + 1 && posted * kBlock < size) post_next();
      best = ps.matches(k);
      bytes = ps.input(k);
      block = k;
    }
    const std::size_t i = std::size_t(j - k * kBlock);
    if (e.out_fill > kIoBuffer - 64) e.flush_out();
    int length = kLook - int(best[i] >> 13);
    if (length <= kThreshold) length = 0;
    if (uint64_t(length) > size - j) length = int(size - j);
    if (length <= kThreshold) {
      length = 1;
      e.send_symbol(bytes[i]);
    } else {
      e.send_symbol(255 - kThreshold + length);
      e.send_position(best[i] & (kRing - 1));
    }
    j += uint64_t(length);
    const uint64_t total = std::min(j + kLook, size);
    if (total > reported + 1000) {
      reported = total;
      if (!progress.report(total)) return kMsgCancel;
    }
  }
  if (!progress.report(size)) return kMsgCancel;
  return 0;
}

}  // namespace

int lzhuf_compress(const uint8_t* tables, ByteSource& in, ByteSink& out, const Progress& progress,
                   uint64_t* code_length, LzhufStats* stats, int workers) {
  if (code_length) *code_length = 0;
  if (!tables_ok(tables)) return kMsgBadTables;
  // Value-initialised, so every run starts from the same zeroed state.
  std::unique_ptr<Encoder> e(new (std::nothrow) Encoder());
  if (!e) return kMsgNoMemory;
  e->pos.load(tables);
  e->sink = &out;
  e->tree.init();

  bool read_failed = false;
  if (workers < 0) workers = default_workers();
  std::unique_ptr<ParallelSearch> ps;
  const uint8_t* head = nullptr;
  std::size_t got = 0;
  if (workers > 0) {
    ps.reset(new (std::nothrow) ParallelSearch());
    if (ps && ps->input(0)) {
      head = ps->input(0);
      got = read_full(in, ps->input(0), ParallelSearch::kBlock + kLook, read_failed);
    }
  }
  int rc;
  if (ps && got == std::size_t(ParallelSearch::kBlock + kLook) && !read_failed &&
      ps->start(workers, head, got) > 0) {
    rc = code_parallel(*e, *ps, in, progress, read_failed);
  } else {
    // A short input, or no worker: the plain search, over the bytes read so far first.
    std::unique_ptr<SearchTrees> trees(new (std::nothrow) SearchTrees());
    if (!trees) return kMsgNoLinkMemory;
    PrefixSource src(head, got, read_failed, in);
    read_failed = false;
    rc = code_sequential(*e, *trees, src, progress, read_failed);
  }
  ps.reset();
  if (rc) return rc;
  if (e->nbits > 0) e->outbuf[e->out_fill++] = uint8_t(e->acc >> 56);
  e->flush_out();
  if (code_length) *code_length = e->out_total;
  if (stats) {
    stats->max_code_bits = e->max_bits;
    stats->symbols = e->symbols;
    stats->rebuilds = e->tree.rebuilds;
  }
  if (read_failed) return kMsgRead;
  if (e->write_failed) return kMsgWrite;
  return 0;
}

int lzhuf_expand(const uint8_t* tables, ByteSource& in, ByteSink& out, uint64_t size,
                 const Progress& progress, LzhufStats* stats) {
  if (!tables_ok(tables)) return kMsgBadTables;
  std::unique_ptr<Decoder> d(new (std::nothrow) Decoder());
  if (!d) return kMsgNoMemory;
  d->pos.load(tables);
  d->source = &in;
  d->tree.init();
  // Every window position starts as a blank, so no code can reach unwritten memory.
  std::memset(d->win, ' ', kRing);

  uint8_t* const win = d->win;
  uint8_t* const block = win + kRing;  // where the bytes not yet written start
  uint8_t* op = block;
  uint8_t* const flush_at = win + kRing + kIoBuffer - kLook;
  uint64_t count = 0, reported = 0;
  int result = 0;
  while (count < size) {
    if (op > flush_at) {
      if (!out.write(block, std::size_t(op - block))) {
        result = kMsgWrite;
        op = block;
        break;
      }
      // The last kRing bytes stay behind as the history of the next block.
      std::memmove(win, op - kRing, kRing);
      op = block;
    }
    int c = d->receive_symbol();
    if (c < 0) {
      result = kMsgRead;
      break;
    }
    if (c < 256) {
      *op++ = uint8_t(c);
      ++count;
    } else {
      int p = d->receive_position();
      if (p < 0) {
        result = kMsgRead;
        break;
      }
      unsigned n = unsigned(c - 253);
      if (n > size - count) n = unsigned(size - count);  // stop at exactly the size
      const uint8_t* from = op - p - 1;
      if (unsigned(p) + 1 >= n) {
        std::memcpy(op, from, n);
      } else if (p == 0) {
        std::memset(op, op[-1], n);  // a run of one byte
      } else {
        // The copy overlaps its own output: a run of a short pattern.
        for (unsigned k = 0; k < n; ++k) op[k] = from[k];
      }
      op += n;
      count += n;
    }
    if (count > reported + 1000) {
      reported = count;
      if (!progress.report(count)) {
        result = kMsgCancel;
        break;
      }
    }
  }
  if (op != block && result != kMsgWrite) {
    if (!out.write(block, std::size_t(op - block)) && result == 0) result = kMsgWrite;
  }
  if (result == 0 && !progress.report(count)) result = kMsgCancel;
  if (result == 0 && d->read_failed) result = kMsgRead;
  if (stats) {
    stats->max_code_bits = d->max_bits;
    stats->symbols = d->symbols;
    stats->rebuilds = d->tree.rebuilds;
  }
  return result;
}

int lzhuf_encode_tokens(const uint8_t* tables, const LzhufToken* tokens, std::size_t n,
                        std::vector<uint8_t>& code, LzhufStats* stats) {
  code.clear();
  if (!tables_ok(tables)) return kMsgBadTables;
  std::unique_ptr<Encoder> e(new (std::nothrow) Encoder());
  if (!e) return kMsgNoMemory;
  MemorySink sink(code);
  e->pos.load(tables);
  e->sink = &sink;
  e->tree.init();
  for (std::size_t i = 0; i < n; ++i) {
    if (e->out_fill > kIoBuffer - 64) e->flush_out();
    unsigned s = tokens[i].symbol;
    if (s >= unsigned(kSymbols)) return kMsgBadTables;
    e->send_symbol(int(s));
    if (s >= 256) e->send_position(tokens[i].position & (kRing - 1));
  }
  if (e->nbits > 0) e->outbuf[e->out_fill++] = uint8_t(e->acc >> 56);
  e->flush_out();
  if (stats) {
    stats->max_code_bits = e->max_bits;
    stats->symbols = e->symbols;
    stats->rebuilds = e->tree.rebuilds;
  }
  return 0;
}

int lzhuf_compress_buffer(const uint8_t* tables, const uint8_t* data, std::size_t n,
                          std::vector<uint8_t>& code, LzhufStats* stats, int workers) {
  code.clear();
  MemorySource src(data, n);
  MemorySink sink(code);
  uint64_t len = 0;
  return lzhuf_compress(tables, src, sink, Progress{}, &len, stats, workers);
}

int lzhuf_expand_buffer(const uint8_t* tables, const uint8_t* code, std::size_t n, uint64_t size,
                        std::vector<uint8_t>& out, LzhufStats* stats) {
  out.clear();
  MemorySource src(code, n);
  MemorySink sink(out);
  return lzhuf_expand(tables, src, sink, size, Progress{}, stats);
}

}  // namespace kv::packer

#include "packer/lzhuf.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "packer/data_tables.h"

namespace kv::packer {

namespace {

constexpr int kRing = 4096;       // ring size; positions are 12 bits
constexpr int kLook = 60;         // look-ahead, longest match
constexpr int kThreshold = 2;     // matches this short go out as literals
constexpr int kSymbols = 256 - kThreshold + kLook;  // 314
constexpr int kNodes = 2 * kSymbols - 1;            // 627
constexpr int kRoot = kNodes - 1;                   // 626
constexpr unsigned kFreqLimit = 0x8000;
constexpr int kNil = kRing;       // empty link in the search trees
constexpr int kStart = kRing - kLook;  // 4036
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

struct SearchTrees {
  // The two links of node p side by side: link[2p] right (key not smaller), link[2p + 1]
  // left; nodes 4097 + b are the roots of the 256 trees (only their right link is used).
  uint16_t link[2 * (kRing + 257)];
  uint16_t up[kRing + 1];
  uint16_t& right(int p) { return link[2 * p]; }
  uint16_t& left(int p) { return link[2 * p + 1]; }
};

inline uint64_t load_be64(const uint8_t* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
  return x;
}

// Number of equal leading bytes of a and b (up to 60) given that the first `from` are
// equal, and the sign of the first difference (0 when all 60 are equal).
inline int match_bytes(const uint8_t* a, const uint8_t* b, int from, int* cmp) {
  for (int i = from; i < kLook; i += 8) {
    uint64_t x = load_be64(a + i), y = load_be64(b + i);
    if (x != y) {
      int j = i + (std::countl_zero(x ^ y) >> 3);
      if (j >= kLook) break;
      *cmp = x < y ? -1 : 1;
      return j;
    }
  }
  *cmp = 0;
  return kLook;
}

// left when k < n, else right: without a branch, as the direction is not predictable,
// and with the compare feeding the choice directly, as the walk waits on it at each level.
inline unsigned select_link(uint64_t k, uint64_t n, unsigned left, unsigned right) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  unsigned q = right;
  asm("cmpq %[n], %[k]\n\tcmovbl %[l], %[q]" : [q] "+r"(q) : [k] "r"(k), [n] "r"(n), [l] "r"(left) : "cc");
  return q;
#else
  return right ^ ((right ^ left) & (0u - unsigned(k < n)));
#endif
}

struct Matcher {
  SearchTrees& t;
  uint8_t* ring;
  int match_length = 0;
  int match_position = 0;

  // One search of the tree of key[0] for the place of the string at r.
  struct Walk {
    const uint8_t* key;
    uint64_t k8;  // key bytes 1-8, big-endian
    unsigned q;   // the node to visit next
    int r;
    // The best match as one number, the smallest wins: 60 - length above, the distance
    // code below, so the longest and, among equally long ones, the nearest is the least.
    unsigned best;
  };

  // False when the tree was empty and r is its only node.
  [[gnu::always_inline]] bool begin(Walk& w, int r) {
    w.key = ring + r;
    w.k8 = load_be64(w.key + 1);
    w.r = r;
    w.best = kNoMatch;
    t.right(r) = t.left(r) = kNil;
    const int root = kRing + 1 + w.key[0];
    w.q = t.right(root);
    if (w.q != kNil) return true;
    t.right(root) = uint16_t(r);
    t.up[r] = uint16_t(root);
    return false;
  }

  // Visits one node; true when the walk has ended: r hangs under the node, or takes its
  // place as their strings are equal. The direction comes from a big-endian compare of
  // eight key bytes; both links of the node are read at once beside them and the compare
  // only picks one, so each level waits for one load, not two.
  [[gnu::always_inline]] bool step(Walk& w) {
    const std::size_t p = w.q;
    uint32_t links;
    std::memcpy(&links, &t.link[2 * p], sizeof links);
    const unsigned right = std::endian::native == std::endian::little ? links & 0xFFFF : links >> 16;
    const unsigned left = std::endian::native == std::endian::little ? links >> 16 : links & 0xFFFF;
    const uint64_t n8 = load_be64(ring + p + 1);
    const unsigned dcode = unsigned(w.r - 1 - int(p)) & (kRing - 1);
    bool smaller;
    unsigned q;
    if (w.k8 != n8) [[likely]] {
      smaller = w.k8 < n8;
      // The highest differing bit gives the equal bytes: 1 + (63 - bit) / 8 in all.
      const unsigned bit = 63u ^ unsigned(std::countl_zero(w.k8 ^ n8));
      const unsigned key = (((bit >> 3) + (kLook - 8)) << 13) | dcode;
      w.best = key < w.best ? key : w.best;
      q = select_link(w.k8, n8, left, right);
    } else {
      int cmp;
      const int i = match_bytes(w.key, ring + p, 9, &cmp);
      smaller = cmp < 0;
      const unsigned key = unsigned(kLook - i) << 13 | dcode;
      w.best = key < w.best ? key : w.best;
      if (i >= kLook) [[unlikely]] {
        replace(w.r, int(p));
        return true;
      }
      q = smaller ? left : right;
    }
    w.q = q;
    if (q != kNil) return false;
    t.link[2 * p + smaller] = uint16_t(w.r);
    t.up[w.r] = uint16_t(p);
    return true;
  }

  void insert(int r) {
    Walk w;
    if (begin(w, r)) {
      while (!step(w)) {
      }
    }
    set_match(w.best);
  }

  // insert(r1) then insert(r2), for strings in different trees: the two walks go side by
  // side, so each waits for its loads while the other works. Gives both best matches.
  void insert2(int r1, int r2, unsigned* best1, unsigned* best2) {
    Walk a, b;
    bool da = !begin(a, r1), db = !begin(b, r2);
    while (!da && !db) {
      da = step(a);
      db = step(b);
    }
    while (!da) da = step(a);
    while (!db) db = step(b);
    *best1 = a.best;
    *best2 = b.best;
  }

  // Matches of two bytes or less count as none.
  static constexpr unsigned kNoMatch = unsigned(kLook) << 13;
  void set_match(unsigned best) {
    int length = kLook - int(best >> 13);
    match_length = length > kThreshold ? length : 0;
    match_position = int(best & (kRing - 1));
  }

  // The link of p's parent that leads to p, found without a branch.
  uint16_t& link_to(int p) {
    const int u = t.up[p];
    return t.link[2 * u + int(t.right(u) != p)];
  }

  // A full match: r takes the place of p in the tree.
  void replace(int r, int p) {
    t.up[r] = t.up[p];
    t.left(r) = t.left(p);
    t.right(r) = t.right(p);
    t.up[t.left(p)] = uint16_t(r);
    t.up[t.right(p)] = uint16_t(r);
    link_to(p) = uint16_t(r);
    t.up[p] = kNil;
  }

  void remove(int p) {
    if (t.up[p] == kNil) return;
    const int rp = t.right(p), lp = t.left(p);
    int q;
    if (rp == kNil || lp == kNil) {
      q = rp == kNil ? lp : rp;
    } else {
      q = lp;
      if (t.right(q) != kNil) {
        do q = t.right(q); while (t.right(q) != kNil);
        t.right(t.up[q]) = t.left(q);
        t.up[t.left(q)] = t.up[q];
        t.left(q) = uint16_t(lp);
        t.up[lp] = uint16_t(q);
      }
      t.right(q) = uint16_t(rp);
      t.up[rp] = uint16_t(q);
    }
    link_to(p) = uint16_t(q);
    t.up[q] = t.up[p];
    t.up[p] = kNil;
  }
};

// ---------------------------------------------------------------------------------------
// Expansion

struct Decoder {
  HuffTree tree;
  PositionCode pos;
  uint8_t ring[kRing];
  uint8_t inbuf[kIoBuffer];
  uint8_t outbuf[kIoBuffer];
  const uint8_t* ip = inbuf;
  const uint8_t* iend = inbuf;
  bool eof = false;
  bool read_failed = false;
  ByteSource* source = nullptr;
  uint64_t bitbuf = 0;  // left-aligned
  int bitcnt = 0;
  unsigned max_bits = 0;
  uint64_t symbols = 0;

  void refill() {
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
    unsigned len = 0;
    while (c < kNodes) {
      if (bitcnt == 0) {
        refill();
        if (bitcnt == 0) return -1;
      }
      c = tree.child[c + int(bitbuf >> 63)];
      bitbuf <<= 1;
      --bitcnt;
      ++len;
    }
    if (len > max_bits) max_bits = len;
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

}  // namespace

int lzhuf_compress(const uint8_t* tables, ByteSource& in, ByteSink& out, const Progress& progress,
                   uint64_t* code_length, LzhufStats* stats) {
  if (code_length) *code_length = 0;
  if (!tables_ok(tables)) return kMsgBadTables;
  // Value-initialised, so every run starts from the same zeroed state.
  std::unique_ptr<Encoder> e(new (std::nothrow) Encoder());
  if (!e) return kMsgNoMemory;
  std::unique_ptr<SearchTrees> trees(new (std::nothrow) SearchTrees());
  if (!trees) return kMsgNoLinkMemory;
  e->pos.load(tables);
  e->sink = &out;

  const uint8_t* ip = e->inbuf;
  const uint8_t* iend = e->inbuf;
  bool in_end = false, read_failed = false;
  auto next_byte = [&](int* c) -> bool {
    if (ip == iend) {
      if (in_end) return false;
      long n = in.read(e->inbuf, kIoBuffer);
      if (n <= 0) {
        if (n < 0) read_failed = true;
        in_end = true;
        return false;
      }
      ip = e->inbuf;
      iend = e->inbuf + n;
    }
    *c = *ip++;
    return true;
  };

  uint8_t* ring = e->ring;
  int c = 0;
  int len = 0;
  int r = kStart;
  while (len < kLook && next_byte(&c)) ring[r + len++] = uint8_t(c);
  if (read_failed) return kMsgRead;
  if (len == 0) return 0;  // nothing to code: an empty code

  e->tree.init();
  SearchTrees& t = *trees;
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
    if (e->out_fill > kIoBuffer - 64) e->flush_out();
    if (m.match_length > len) m.match_length = len;
    if (m.match_length <= kThreshold) {
      m.match_length = 1;
      e->send_symbol(ring[r]);
    } else {
      e->send_symbol(255 - kThreshold + m.match_length);
      e->send_position(unsigned(m.match_position));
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
  // Every ring position starts as a blank, so no code can reach unwritten memory.
  std::memset(d->ring, ' ', kRing);

  uint8_t* ring = d->ring;
  uint8_t* outbuf = d->outbuf;
  std::size_t fill = 0;
  unsigned r = kStart;
  uint64_t count = 0, reported = 0;
  int result = 0;
  while (count < size) {
    if (fill > kIoBuffer - kLook) {
      if (!out.write(outbuf, fill)) {
        result = kMsgWrite;
        fill = 0;
        break;
      }
      fill = 0;
    }
    int c = d->receive_symbol();
    if (c < 0) {
      result = kMsgRead;
      break;
    }
    if (c < 256) {
      outbuf[fill++] = uint8_t(c);
      ring[r] = uint8_t(c);
      r = (r + 1) & (kRing - 1);
      ++count;
    } else {
      int p = d->receive_position();
      if (p < 0) {
        result = kMsgRead;
        break;
      }
      unsigned n = unsigned(c - 253);
      if (n > size - count) n = unsigned(size - count);  // stop at exactly the size
      unsigned from = (r - unsigned(p) - 1) & (kRing - 1);
      for (unsigned k = 0; k < n; ++k) {
        uint8_t b = ring[(from + k) & (kRing - 1)];
        outbuf[fill++] = b;
        ring[r] = b;
        r = (r + 1) & (kRing - 1);
      }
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
  if (fill && result != kMsgWrite) {
    if (!out.write(outbuf, fill) && result == 0) result = kMsgWrite;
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
                          std::vector<uint8_t>& code, LzhufStats* stats) {
  code.clear();
  MemorySource src(data, n);
  MemorySink sink(code);
  uint64_t len = 0;
  return lzhuf_compress(tables, src, sink, Progress{}, &len, stats);
}

int lzhuf_expand_buffer(const uint8_t* tables, const uint8_t* code, std::size_t n, uint64_t size,
                        std::vector<uint8_t>& out, LzhufStats* stats) {
  out.clear();
  MemorySource src(code, n);
  MemorySink sink(out);
  return lzhuf_expand(tables, src, sink, size, Progress{}, stats);
}

}  // namespace kv::packer

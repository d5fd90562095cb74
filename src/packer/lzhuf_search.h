// The string search of the compressor: the 256 binary search trees (one per first byte)
// over the strings at the ring positions, each insertion giving the longest match met on
// its way down and, among equally long ones met, the nearest.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kv::packer::lzh {

constexpr int kRing = 4096;       // ring size; positions are 12 bits
constexpr int kLook = 60;         // look-ahead, longest match
constexpr int kThreshold = 2;     // matches this short go out as literals
constexpr int kNil = kRing;       // empty link in the search trees
constexpr int kStart = kRing - kLook;  // 4036
// The ring with the first 59 bytes repeated behind its end, plus room for word compares.
constexpr int kRingBytes = kRing + kLook + 8;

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

  // Inserts the string at r; gives the best match met (see Walk::best).
  unsigned insert_best(int r) {
    Walk w;
    if (begin(w, r)) {
      while (!step(w)) {
      }
    }
    return w.best;
  }
  void insert(int r) { set_match(insert_best(r)); }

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

}  // namespace kv::packer::lzh

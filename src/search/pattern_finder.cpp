#include "search/pattern_finder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {
namespace {

// How often a byte turns up in ordinary files, roughly: 0 rare ... 9 very common. Text
// letters, blanks, line ends, zeros and 0xFF fill files; most other bytes are rare.
int commonness(uint8_t c) {
  if (c == 0x00 || c == ' ' || c == 0xFF) return 9;
  if (c == 'e' || c == 't' || c == 'a' || c == 'o' || c == 'i' || c == 'n') return 8;
  if (c == 's' || c == 'r' || c == 'h' || c == 'l' || c == 'd' || c == '\n' || c == '\r') return 7;
  if (c >= 'a' && c <= 'z') return 6;
  if ((c >= '0' && c <= '9') || c == '.' || c == ',' || c == '\t' || c == 0x01) return 5;
  if (c >= 'A' && c <= 'Z') return 4;
  if (c < 0x80) return 3;
  return 2;
}

int element_cost(const PatternElement& e) {
  if (e.kind == kElementAny) return 1000;
  if (e.kind == kElementExact) return commonness(e.a);
  return commonness(e.a) + commonness(e.b);
}

bool fits(const PatternElement& e, uint8_t c) {
  return e.kind == kElementAny || c == e.a || (e.kind == kElementEither && c == e.b);
}

}  // namespace

PatternFinder::PatternFinder(const SearchPattern& p) : pattern_(p) {
  int best = -1, next = -1;
  for (int i = 0; i < p.count; ++i)
    if (p.element[i].kind != kElementAny && (best < 0 || element_cost(p.element[i]) < element_cost(p.element[best])))
      best = i;
  // The second anchor tests other bytes than the first where the pattern has any: in a run
  // of the first one's byte (a fill, a row of zeros) it then fails at once.
  auto same_bytes = [&](int i) {
    return best >= 0 && p.element[i].a == p.element[best].a && p.element[i].b == p.element[best].b;
  };
  for (int i = 0; i < p.count; ++i) {
    if (i == best || p.element[i].kind == kElementAny) continue;
    if (next < 0) {
      next = i;
      continue;
    }
    const bool differs = !same_bytes(i), next_differs = !same_bytes(next);
    if (differs != next_differs ? differs : element_cost(p.element[i]) < element_cost(p.element[next])) next = i;
  }
  auto anchor = [&](int i) {
    const PatternElement& e = p.element[i];
    return Anchor{i, e.a, e.kind == kElementEither ? e.b : e.a};
  };
  if (best >= 0) first_ = anchor(best);
  anchored_ = best >= 0;
  if (next >= 0) {
    second_ = anchor(next);
    two_ = true;
  }
}

size_t PatternFinder::find_scalar(const uint8_t* buf, size_t pos, size_t last) const {
  for (size_t s = pos; s <= last; ++s) {
    const uint8_t c = buf[s + size_t(first_.offset)];
    if (c != first_.a && c != first_.b) continue;
    int i = 0;
    while (i < pattern_.count && fits(pattern_.element[i], buf[s + size_t(i)])) ++i;
    if (i == pattern_.count) return s;
  }
  return last + 1;
}

size_t PatternFinder::find(const uint8_t* buf, size_t pos, size_t end) const {
  const size_t n = size_t(pattern_.count);
  if (n == 0 || end < n || pos > end - n) return end;
  const size_t last = end - n;  // the last start position whose find fits
  if (!anchored_) return pos;   // wildcards only: every position matches
  size_t s = pos;
#if defined(__SSE2__)
  const __m128i a1 = _mm_set1_epi8(static_cast<char>(first_.a));
  const __m128i b1 = _mm_set1_epi8(static_cast<char>(first_.b));
  const __m128i a2 = _mm_set1_epi8(static_cast<char>(second_.a));
  const __m128i b2 = _mm_set1_epi8(static_cast<char>(second_.b));
  const size_t o1 = size_t(first_.offset), o2 = size_t(second_.offset);
  while (s + 15 <= last) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + s + o1));
    __m128i m = _mm_or_si128(_mm_cmpeq_epi8(x, a1), _mm_cmpeq_epi8(x, b1));
    if (two_) {
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + s + o2));
      m = _mm_and_si128(m, _mm_or_si128(_mm_cmpeq_epi8(y, a2), _mm_cmpeq_epi8(y, b2)));
    }
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(m));
    while (bits) {
      const size_t at = s + size_t(__builtin_ctz(bits));
      bits &= bits - 1;
      size_t i = 0;
      while (i < n && fits(pattern_.element[i], buf[at + i])) ++i;
      if (i == n) return at;
    }
    s += 16;
  }
#endif
  const size_t r = find_scalar(buf, s, last);
  return r <= last ? r : end;
}

}  // namespace kv

/*
 * Orders directory entries by kind, by the chosen size and date keys, and last by name.
 * compare_entries and sort_entries share compare_keys for everything but the names, so a single
 * comparison and a full sort agree on the key rules. The sort upper-cases the names beforehand,
 * orders 16-bit positions instead of whole entries, and then writes the entries back from a copy.
 */
#include "panes/listing_sort.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/codepage.h"

namespace kv {
namespace {

// Compares two NUL-terminated texts after ANSI upper-casing, by the resulting codes; a
// prefix comes first.
int compare_upper(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned ca = cp::ansi_upper(static_cast<unsigned char>(*a));
    unsigned cb = cp::ansi_upper(static_cast<unsigned char>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

// Comparing instead of subtracting avoids squeezing a 64-bit difference into an int. Sizes 10 and
// 20 give -1, or 1 when descending, so 20 then goes first.
int compare_size(const DirEntry& a, const DirEntry& b, bool descending) {
  const uint64_t sa = entry_size(a), sb = entry_size(b);
  if (sa == sb) return 0;
  int r = sa < sb ? -1 : 1;
  return descending ? -r : r;
}

int compare_date(const DirEntry& a, const DirEntry& b, bool descending) {
  uint32_t sa = entry_stamp(a), sb = entry_stamp(b);
  if (sa == sb) return 0;
  int r = sa < sb ? -1 : 1;
  return descending ? -r : r;
}

// Everything but the names; 0 when the names decide.
int compare_keys(const DirEntry& a, const DirEntry& b, const ListingOptions& o) {
  bool da = entry_is_dir(a), db = entry_is_dir(b);
  // Directories precede files whatever the sort key; the descending flags never reverse this.
  if (da != db) return da ? -1 : 1;
  int key = o.sort_key;
  bool pa = entry_is_placeholder(a), pb = entry_is_placeholder(b);
  if (key >= 1 && key <= 4 && pa != pb) return pa ? -1 : 1;
  // Testing a alone is enough: for keys 1 to 4 both entries agree here, and for other keys none of
  // the comparisons below applies.
  if (!pa) {
    bool files = !da && !db;
    int r = 0;
    // Sizes count only between two files. Two directories fall through to the names under
    // kSortSize and to the dates under kSortSizeDate.
    if (files && (key == kSortSize || key == kSortSizeDate)) {
      r = compare_size(a, b, o.size_descending);
      if (r) return r;
    }
    if (key == kSortDate || key == kSortSizeDate || key == kSortDateSize) {
      r = compare_date(a, b, o.date_descending);
      if (r) return r;
    }
    if (files && key == kSortDateSize) {
      r = compare_size(a, b, o.size_descending);
      if (r) return r;
    }
  }
  return 0;
}

// The names of an entry upper-cased once, so the sort compares plain bytes.
struct SortKeyText {
  unsigned char first[9];
  unsigned char second[9];
};

void make_key(const DirEntry& e, bool by_ext, SortKeyText& k) {
  const char* first = by_ext ? e.ext : e.name;
  const char* second = by_ext ? e.name : e.ext;
  // memcmp later reads all nine bytes of each field, so the bytes after a short name must be zero.
  // The ninth byte always stays zero.
  std::memset(&k, 0, sizeof k);
  for (int i = 0; i < 8 && first[i]; ++i) k.first[i] = cp::ansi_upper(static_cast<unsigned char>(first[i]));
  for (int i = 0; i < 8 && second[i]; ++i) k.second[i] = cp::ansi_upper(static_cast<unsigned char>(second[i]));
}

int compare_key_text(const SortKeyText& a, const SortKeyText& b) {
  // NUL-padded fields: memcmp gives the order of the texts, a prefix first.
  int r = std::memcmp(a.first, b.first, sizeof a.first);
  if (r) return r;
  return std::memcmp(a.second, b.second, sizeof a.second);
}

}  // namespace

int compare_entries(const DirEntry& a, const DirEntry& b, const ListingOptions& o) {
  int r = compare_keys(a, b, o);
  if (r) return r;
  if (o.by_extension) {
    r = compare_upper(a.ext, b.ext);
    return r ? r : compare_upper(a.name, b.name);
  }
  r = compare_upper(a.name, b.name);
  return r ? r : compare_upper(a.ext, b.ext);
}

int sort_entries(DirEntry* entries, int count, const ListingOptions& o) {
  if (count < 2 || count > kMaxSortedEntries) return 0;
  std::vector<uint16_t> index;
  std::vector<DirEntry> copy;
  std::vector<SortKeyText> keys;
  // All scratch memory is obtained before the first write to entries, which is why a failure
  // leaves the listing as it was.
  try {
    index.resize(count);
    copy.assign(entries, entries + count);
    keys.resize(count);
  } catch (const std::bad_alloc&) {
    return 2071;
  }
  for (int i = 0; i < count; ++i) {
    index[i] = uint16_t(i);
    make_key(entries[i], o.by_extension, keys[i]);
  }
  std::sort(index.begin(), index.end(), [&](uint16_t ia, uint16_t ib) {
    int r = compare_keys(copy[ia], copy[ib], o);
    if (!r) r = compare_key_text(keys[ia], keys[ib]);
    // Names are unique in a directory; the position only keeps the result repeatable.
    return r ? r < 0 : ia < ib;
  });
  // Reading from the copy matters because slots are overwritten on the way. With the order 2, 0,
  // 1, slot 1 needs the old entry 0, which slot 0 has already replaced.
  for (int i = 0; i < count; ++i) entries[i] = copy[index[i]];
  return 0;
}

}  // namespace kv

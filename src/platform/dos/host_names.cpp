/*
 * Keeps the two-way map between the host names of a directory and their DOS names. update() works
 * in a fixed order: it frees plain names whose file is gone, gives plain names to newcomers, and
 * only then numbers aliases for the rest, so that an alias cannot take a name a plain file needs.
 * bind() and forget() make the same kind of change for a single name between two updates. The two
 * maps point at each other's keys, so entries are made and removed in pairs through add() and
 * erase().
 */
#include "platform/dos/host_names.h"

#include <algorithm>
#include <unordered_set>

#include "platform/codepage.h"
#include "platform/dos/dos_names.h"

namespace kv::dos {

std::string direct_dos_name(std::string_view host) {
  std::string ansi;
  if (!kv::cp::utf8_to_ansi_exact(host, ansi)) return {};
  if (ansi.find(' ') != std::string::npos) return {};
  std::string up = kv::cp::ansi_upper(ansi);
  if (!is_valid_83(up)) return {};
  return up;
}

// Blanks and dots vanish while other characters DOS refuses become '_', so the result may be
// empty.
static std::string alias_part(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == ' ' || c == '.') continue;
    out += is_name_char(c) ? static_cast<char>(c) : '_';
  }
  return out;
}

// Stem and extension of a host name's alias.
static void alias_stem(std::string_view host, std::string& base, std::string& ext) {
  // "my.long name.text" gives the stem MYLONGNAME and the extension TEX, and so the alias
  // MYLONG~1.TEX. Leading dots are skipped first, so ".profile" has the stem PROFILE and no
  // extension.
  std::string ansi = kv::cp::ansi_upper(kv::cp::utf8_to_ansi(host, '_'));
  size_t start = ansi.find_first_not_of('.');
  std::string s = start == std::string::npos ? std::string() : ansi.substr(start);
  size_t dot = s.rfind('.');
  if (dot == std::string::npos) {
    base = alias_part(s);
    ext.clear();
  } else {
    base = alias_part(std::string_view(s).substr(0, dot));
    ext = alias_part(std::string_view(s).substr(dot + 1));
  }
  if (base.empty()) base = "_";
  if (ext.size() > 3) ext.resize(3);
}

static std::string alias_from(const std::string& base, const std::string& ext, int n) {
  std::string tail = "~" + std::to_string(n);
  // At least one character of the stem must stay: 999999 still fits as "~999999", 1000000 does
  // not.
  if (tail.size() >= 8) return {};
  std::string name = base.substr(0, 8 - tail.size()) + tail;
  return ext.empty() ? name : name + "." + ext;
}

std::string alias_name(std::string_view host, int n) {
  std::string base, ext;
  alias_stem(host, base, ext);
  return alias_from(base, ext, n);
}

const std::string* HostNameTable::host_of(const std::string& dos) const {
  auto it = by_dos_.find(dos);
  return it == by_dos_.end() ? nullptr : it->second;
}

const std::string* HostNameTable::dos_of(const std::string& host) const {
  auto it = by_host_.find(host);
  return it == by_host_.end() ? nullptr : it->second.dos;
}

HostNameTable::AttrMemo* HostNameTable::memo_of(const std::string& host) {
  auto it = by_host_.find(host);
  return it == by_host_.end() ? nullptr : &it->second.memo;
}

const std::string* HostNameTable::dos_of(const std::string& host, AttrMemo*& memo) {
  auto it = by_host_.find(host);
  if (it == by_host_.end()) {
    memo = nullptr;
    return nullptr;
  }
  memo = &it->second.memo;
  return it->second.dos;
}

// `dos` and `host` must both be free, because emplace keeps an existing entry and the cross
// pointers would then disagree.
void HostNameTable::add(const std::string& dos, const std::string& host, bool alias) {
  auto h = by_host_.emplace(host, Binding{}).first;
  auto d = by_dos_.emplace(dos, &h->first).first;
  h->second.dos = &d->first;
  h->second.alias = alias;
}

// The DOS name is a key of by_dos_, so it is looked up through the binding before either entry
// goes.
void HostNameTable::erase(std::unordered_map<std::string, Binding>::iterator it) {
  auto d = by_dos_.find(*it->second.dos);
  if (d != by_dos_.end()) by_dos_.erase(d);
  by_host_.erase(it);
}

void HostNameTable::bind(const std::string& dos, const std::string& host) {
  if (by_dos_.count(dos) || by_host_.count(host)) return;
  add(dos, host, false);
  if (host != kv::cp::ansi_to_utf8(dos)) case_differs_ = true;
}

void HostNameTable::forget(const std::string& host) {
  auto it = by_host_.find(host);
  if (it == by_host_.end() || it->second.alias) return;
  erase(it);
}

bool HostNameTable::remade_alike() const { return next_number_.empty() && !case_differs_; }

void HostNameTable::update(const std::vector<std::string>& host_names) {
  std::vector<std::string> copy;
  const std::vector<std::string>* sorted = &host_names;
  if (!std::is_sorted(host_names.begin(), host_names.end())) {
    copy = host_names;
    std::sort(copy.begin(), copy.end());
    sorted = &copy;
  }
  auto present = [&](const std::string& h) { return std::binary_search(sorted->begin(), sorted->end(), h); };
  // Plain names whose file has gone are free again; aliases stay taken.
  for (auto it = by_host_.begin(); it != by_host_.end();) {
    // Taken before the erase, which invalidates the iterator to the erased element only.
    auto next = std::next(it);
    if (!it->second.alias && !present(it->first)) erase(it);
    it = next;
  }

  // The host names not bound yet: with their plain name, grouped by it (in host-name order
  // within a group), or needing an alias.
  std::vector<std::pair<std::string, const std::string*>> plain;
  std::vector<const std::string*> need_alias;
  for (const std::string& h : *sorted) {
    if (by_host_.count(h)) continue;
    std::string d = direct_dos_name(h);
    if (d.empty())
      need_alias.push_back(&h);
    else
      plain.emplace_back(std::move(d), &h);
  }
  std::stable_sort(plain.begin(), plain.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < plain.size();) {
    size_t j = i;
    while (j < plain.size() && plain[j].first == plain[i].first) ++j;
    const std::string& dos = plain[i].first;
    const std::string* keep = nullptr;
    // A plain name already bound stays with its holder, so the whole group goes on to aliases.
    if (!by_dos_.count(dos)) {
      // A lone newcomer gets the plain name in whatever case it is spelt. Of several, only the one
      // spelt exactly as the DOS name does: Readme.txt and readme.txt alone become README~1.TXT
      // and README~2.TXT.
      if (j - i == 1) {
        keep = plain[i].second;
      } else {
        std::string exact = kv::cp::ansi_to_utf8(dos);
        for (size_t k = i; k < j; ++k)
          if (*plain[k].second == exact) keep = plain[k].second;
      }
    }
    for (size_t k = i; k < j; ++k) {
      const std::string* h = plain[k].second;
      if (h == keep) {
        add(dos, *h, false);
        if (!case_differs_ && *h != kv::cp::ansi_to_utf8(dos)) case_differs_ = true;
      } else {
        need_alias.push_back(h);
      }
    }
    i = j;
  }
  if (need_alias.empty()) return;
  plain.clear();
  plain.shrink_to_fit();

  // An alias must not look like the plain name of a present file, even one that lost a collision
  // and is not in by_dos_.
  std::unordered_set<std::string> avoid;  // plain names of every host name present
  for (const std::string& h : *sorted) {
    std::string d = direct_dos_name(h);
    if (!d.empty()) avoid.insert(std::move(d));
  }
  // The list was filled partly in plain-name order, so it is sorted again to number by host name.
  std::sort(need_alias.begin(), need_alias.end(),
            [](const std::string* a, const std::string* b) { return *a < *b; });
  for (const std::string* h : need_alias) {
    std::string base, ext;
    alias_stem(*h, base, ext);
    // Numbers go on from the last one given to names of the same look.
    std::string key = base.substr(0, 6) + "." + ext;
    // The counter outlives this update, so numbering does not start over. Six stem characters make
    // the key because that is what "~1" leaves of eight.
    int& n = next_number_[key];
    if (n < 1) n = 1;
    for (;; ++n) {
      std::string cand = alias_from(base, ext, n);
      if (cand.empty()) break;  // numbers used up: the entry stays without a DOS name
      if (by_dos_.count(cand) || avoid.count(cand)) continue;
      add(cand, *h, true);
      ++n;
      break;
    }
  }
}

}  // namespace kv::dos

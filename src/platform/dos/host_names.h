// The DOS names of one host directory. Host names that are valid 8.3 names are shown
// upper-cased ("readme.txt" is README.TXT); every other host name (too long, blanks,
// characters DOS refuses or code page 1252 lacks, bytes that are not UTF-8, names that
// collide once upper-cased) gets an alias NAME~N.EXT.
//
// A name once handed out keeps meaning the same host name for the whole run:
// - an alias is never given to another host name, even after its file is gone (an
//   operation on it then finds nothing), and a new host name takes the next free number;
// - a plain upper-cased name stays with its host name while that file exists; a newcomer
//   that would collide with it gets an alias instead.
// Among names that collide when first seen, a host name already in upper case keeps the
// plain name; all others get aliases. Aliases are numbered in sorted host-name order.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv::dos {

// The plain DOS name of a host name (ANSI, upper-cased), or empty when it needs an alias.
std::string direct_dos_name(std::string_view host);
// Alias number n for a host name ("LONGNA~1.TXT"); empty when n does not fit.
std::string alias_name(std::string_view host, int n);

class HostNameTable {
 public:
  // What the drive last read of an entry's DOS attribute value. It holds while the entry
  // keeps its inode and change time: setting or removing an extended attribute changes the
  // change time, so a later listing need not read the value again.
  struct AttrMemo {
    uint64_t ino = 0;
    int64_t ctime = -1;  // the change time in nanoseconds; -1: nothing kept
    uint8_t bits = 0;
    bool have = false;  // the entry carries a value (`bits`)
  };
  // Brings the table up to date with the directory's host names (any order; sorted ones
  // need no copy).
  void update(const std::vector<std::string>& host_names);
  // Host name bound to a DOS name, nullptr when none.
  const std::string* host_of(const std::string& dos) const;
  // DOS name of a host name, nullptr when it has none (not seen yet).
  const std::string* dos_of(const std::string& host) const;
  // Records a name the drive made itself (a new file or a rename through DOS).
  void bind(const std::string& dos, const std::string& host);
  // The host name went away through DOS: a plain name is free again, an alias stays taken.
  void forget(const std::string& host);
  // The attribute memo of a host name that has a DOS name, nullptr otherwise.
  AttrMemo* memo_of(const std::string& host);
  // dos_of and memo_of in one look (a listing asks both of every entry).
  const std::string* dos_of(const std::string& host, AttrMemo*& memo);
  // Whether the table made again from the directory would give every name the same
  // meaning, now and to newcomers: no alias was ever handed out (a newcomer sorting first
  // would take another's number) and every host name bound is spelt as its DOS name (a
  // newcomer differing only in case then gets an alias again, never the name).
  bool remade_alike() const;
  size_t size() const { return by_host_.size(); }

 private:
  // Each name is kept once: a binding points at the key of the other map (the keys of an
  // unordered map stay where they are while their element does).
  struct Binding {
    const std::string* dos = nullptr;
    AttrMemo memo;
    bool alias = false;
  };
  void add(const std::string& dos, const std::string& host, bool alias);
  void erase(std::unordered_map<std::string, Binding>::iterator it);
  std::unordered_map<std::string, Binding> by_host_;
  std::unordered_map<std::string, const std::string*> by_dos_;
  std::unordered_map<std::string, int> next_number_;  // per alias stem
  bool case_differs_ = false;  // a plain name was bound to a host name spelt otherwise
};

}  // namespace kv::dos

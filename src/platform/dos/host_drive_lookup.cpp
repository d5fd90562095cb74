// DOS paths to host entries: the name tables of host directories, the ways to directories
// reached before, and the memo of the plain file asked about last.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/codepage.h"
#include "platform/dos/host_drive_impl.h"
#include "platform/dos/lookup_scope.h"

namespace kv::dos::host_detail {

// Runs of backslashes count as one separator and leading or trailing ones add nothing:
// "\DOS\\BIN\" gives DOS and BIN. An empty string or "\" gives no components, which locate() takes
// as the root.
std::vector<std::string> split_dos(const std::string& p) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < p.size()) {
    if (p[i] == '\\') { ++i; continue; }
    size_t j = p.find('\\', i);
    if (j == std::string::npos) j = p.size();
    out.push_back(p.substr(i, j - i));
    i = j;
  }
  return out;
}

// Asks as for a new file, so a name that does not exist yet still gives the host path it would
// get. The result is empty when locate() fails, for example when a directory on the way is
// missing.
std::string HostDrive::host_path(const std::string& dos_path) {
  Place p;
  if (locate(dos_path, p, true)) return {};
  return p.path;
}

// plain_dir_holds() later compares the directory's device and inode, so a place whose directory
// identity was not read is not remembered. The root is taken without that comparison and needs no
// identity.
void HostDrive::remember_plain(const std::string& dos, const Place& p) {
  if (p.dir != root_ && !p.dir_known) return;
  last_plain_ = LastPlain{dos,         p.path,   p.dir,       p.dir_key, p.leaf_host,
                          p.st.st_dev, p.dir_dev, p.st.st_ino, p.dir_ino};
}

// Tells whether the remembered file's directory is still the same one: its DOS key must lead to
// the same host path, device and inode. On true, `dfd` is a descriptor of it, or AT_FDCWD when
// handles_ gives none and the full path has to serve.
bool HostDrive::plain_dir_holds(const LastPlain& lp, int& dfd) {
  dfd = AT_FDCWD;
  if (lp.dir == root_) return true;
  std::string host;
  struct stat ds {};
  bool trusted = false;
  const KnownStep* last = nullptr;
  if (!reach_known_dir(lp.dir_key, host, ds, &trusted, &last) || host != lp.dir) return false;
  // A trusted answer comes back before any lstat, so `ds` still holds zeros; the identity is taken
  // from the last remembered step instead.
  if (trusted) {
    ds.st_dev = last->dev;
    ds.st_ino = last->ino;
  }
  if (ds.st_dev != lp.dir_dev || ds.st_ino != lp.dir_ino) return false;
  int fd = handles_.get(lp.dir, lp.dir_dev, lp.dir_ino);
  if (fd >= 0) dfd = fd;
  return true;
}

// Gives the name table of a host directory by the cheapest way that holds: as it is when trusted
// or checked in this scope, after one stat when device, inode and time are unchanged, else by
// reading the directory. `force` goes straight to the reading. `listing` and `keep` are filled by
// a reading only, so a caller that needs them must force it.
int HostDrive::cache(const std::string& host_dir, bool force, DirCache*& out,
                     const struct stat* known, bool trusted,
                     std::vector<std::string>* listing, DIR** keep, int dir_fd) {
  const uint64_t scope = lookup_scope();
  if (!force) {
    auto it = dirs_.find(host_dir);
    if (it != dirs_.end() && it->second.scanned &&
        (trusted || (scope != 0 && it->second.checked_in == scope))) {
      out = &it->second;
      out->used = ++table_tick_;
      return kOk;
    }
  }
  struct stat st {};
  if (known) st = *known;
  else if ((dir_fd >= 0 ? fstat(dir_fd, &st) : ::stat(host_dir.c_str(), &st)) != 0)
    return map_errno(errno, kErrPathNotFound);
  auto found = dirs_.find(host_dir);
  if (found == dirs_.end()) {
    // Room is made before the insert, because the limit erases tables and the reference taken
    // below has to stay valid.
    limit_dir_tables();
    found = dirs_.emplace(host_dir, DirCache{}).first;
  }
  DirCache& c = found->second;
  out = &c;
  c.used = ++table_tick_;
  // A stale table was changed by the drive itself without its new time being noted, so equal times
  // alone do not prove it current.
  if (!force && c.scanned && !c.stale && c.dev == st.st_dev && c.ino == st.st_ino &&
      c.mtim.tv_sec == st.st_mtim.tv_sec && c.mtim.tv_nsec == st.st_mtim.tv_nsec) {
    c.checked_in = scope;
    return kOk;
  }
  DIR* d = nullptr;
  if (dir_fd >= 0) {
    // Opening "." gives a stream with its own read position. closedir() then closes that new
    // descriptor and leaves the caller's `dir_fd` open.
    int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && !(d = fdopendir(fd))) ::close(fd);
  } else {
    d = opendir(host_dir.c_str());
  }
  if (!d) return map_errno(errno, kErrPathNotFound);
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    names.emplace_back(e->d_name);
  }
  // With `keep` the stream passes to the caller, who must close it; list() reads its entries
  // through it.
  if (keep)
    *keep = d;
  else
    closedir(d);
  std::sort(names.begin(), names.end());
  // The existing table is updated, not replaced, so aliases given out earlier keep their meaning.
  // The names are sorted first, which spares update() a copy, and are moved to `listing` only
  // after it has used them.
  c.names.update(names);
  if (listing) *listing = std::move(names);
  c.scanned = true;
  c.stale = false;
  c.checked_in = scope;
  // These values were read before the directory was, so a change made during the reading shows as
  // a different time at a later check.
  c.dev = st.st_dev;
  c.ino = st.st_ino;
  c.mtim = st.st_mtim;
  return kOk;
}

// Finds the host name bound to one DOS name in a directory. A miss in a table not yet checked in
// this scope is followed by a direct look for likely spellings, and by a forced reading if one
// turns up.
int HostDrive::find_leaf(const std::string& host_dir, const std::string& dos, std::string& host,
                         const struct stat* dir_st, bool probe_exact,
                         bool trusted, int dir_fd) {
  DirCache* c = nullptr;
  const int fd = dir_fd == AT_FDCWD ? -1 : dir_fd;
  const uint64_t scope = lookup_scope();
  auto seen = dirs_.find(host_dir);
  // Inside a scope a table checked earlier in it holds: a host file made since is not
  // looked for.
  const bool held = scope != 0 && seen != dirs_.end() && seen->second.scanned &&
                    seen->second.checked_in == scope;
  int r = kOk;
  if (held) {
    // What cache() gives for such a table, without looking for it again.
    c = &seen->second;
    c->used = ++table_tick_;
  } else {
    r = cache(host_dir, false, c, dir_st, trusted, nullptr, nullptr, fd);
    if (r) return r;
  }
  if (const std::string* h = c->names.host_of(dos)) {
    host = *h;
    return kOk;
  }
  if (held) return kErrFileNotFound;
  // A host file made within the same clock tick as the last look leaves the directory's
  // time unchanged: look for the likely host names before saying "not found".
  std::string up = kv::cp::ansi_to_utf8(dos);
  std::string low = kv::cp::ansi_to_utf8(lower(dos));
  // True for a host entry that exists but has no binding yet. Without a descriptor `dir_fd` is
  // AT_FDCWD, so the name needs the directory's path in front.
  auto there = [&](const std::string& name) {
    struct stat st {};
    std::string at = fd >= 0 ? name : host_dir + "/" + name;
    return fstatat(dir_fd, at.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !c->names.dos_of(name);
  };
  // For README.TXT this tries README.TXT and readme.txt, but not Readme.txt. A name without
  // letters, such as 123, is the same in both cases and is tried once at most.
  bool unseen = (probe_exact && there(up)) || (low != up && there(low));
  if (unseen) {
    r = cache(host_dir, true, c, nullptr, false, nullptr, nullptr, fd);
    if (r) return r;
    if (const std::string* h = c->names.host_of(dos)) {
      host = *h;
      return kOk;
    }
  }
  return kErrFileNotFound;
}

std::string HostDrive::lower(const std::string& s) {
  std::string out = s;
  for (char& ch : out) ch = static_cast<char>(kv::cp::ansi_lower(static_cast<unsigned char>(ch)));
  return out;
}

// Walks the directories first, then the last name: a missing directory is "path not found", a
// missing last name "file not found". With `for_new` the latter succeeds with `exists` false and
// the host path to create. `p` must come in fresh, since fields such as `root` and `dir_known` are
// set here but not cleared.
int HostDrive::locate(const std::string& dos_path, Place& p, bool for_new, bool exclusive) {
  std::vector<std::string> comps = split_dos(dos_path);
  if (comps.empty()) {
    p.root = true;
    p.path = root_;
    p.at = root_;
    if (::stat(root_.c_str(), &p.st) != 0) return kErrPathNotFound;
    p.exists = true;
    return kOk;
  }
  std::string dir = root_;
  // The stat data of `dir` once a component has been looked at (a directory reached
  // without a link: lstat and stat agree), so it is not read twice.
  struct stat dir_st {};
  bool have_dir_st = false;
  bool trusted_listing = false;  // the directory and its listing were checked in this scope
  const size_t dirs = comps.size() - 1;
  if (dirs > 0) {
    // The key is the directory part without the last name: \A\B\F.TXT gives "A\B".
    std::string key = comps[0];
    for (size_t i = 1; i < dirs; ++i) (key += '\\') += comps[i];
    p.dir_key = key;
    bool trusted = false;
    const KnownStep* last = nullptr;
    if (reach_known_dir(key, dir, dir_st, &trusted, &last)) {
      if (trusted) {
        // No lstat was made in this case, so `dir_st` holds nothing and the identity comes from
        // the remembered step.
        trusted_listing = true;
        p.dir_known = true;
        p.dir_dev = last->dev;
        p.dir_ino = last->ino;
      } else {
        have_dir_st = true;
      }
    } else {
      // A failed reach leaves `dir` at the root, and what it may have put in `dir_st` is ignored
      // while `have_dir_st` is false.
      std::string prefix;
      std::vector<KnownStep> chain;
      for (size_t i = 0; i < dirs; ++i) {
        std::string h;
        if (find_leaf(dir, comps[i], h, have_dir_st ? &dir_st : nullptr)) return kErrPathNotFound;
        std::string next = dir + "/" + h;
        // Symbolic links are plain files here: a path never goes through one.
        if (lstat(next.c_str(), &dir_st) != 0 || !S_ISDIR(dir_st.st_mode)) return kErrPathNotFound;
        have_dir_st = true;
        dir = next;
        if (i) prefix += '\\';
        prefix += comps[i];
        chain.push_back(KnownStep{dir, dir_st.st_dev, dir_st.st_ino});
        // Each directory passed is remembered under its own key, so after \A\B\F.TXT a path in \A
        // is found at once too.
        remember_dir(prefix, chain);
      }
    }
  }
  p.dir = dir;
  if (have_dir_st) {
    p.dir_known = true;
    p.dir_dev = dir_st.st_dev;
    p.dir_ino = dir_st.st_ino;
  }
  if (p.dir_known && dir != root_) {
    int fd = handles_.get(dir, p.dir_dev, p.dir_ino);
    if (fd >= 0) p.dfd = fd;
  }
  p.leaf_dos = comps.back();
  std::string h;
  int r = find_leaf(dir, p.leaf_dos, h, have_dir_st ? &dir_st : nullptr, !exclusive,
                    trusted_listing, p.dfd);
  if (r && r != kErrFileNotFound) return r;
  if (r == kErrFileNotFound) {
    if (!for_new) return kErrFileNotFound;
    // The new file is spelt as its DOS name, so binding the pair later does not mark the table as
    // differing in case.
    p.leaf_host = kv::cp::ansi_to_utf8(p.leaf_dos);
    p.path = dir + "/" + p.leaf_host;
    p.at = p.dfd == AT_FDCWD ? p.path : p.leaf_host;
    p.exists = false;
    return kOk;
  }
  p.leaf_host = h;
  p.path = dir + "/" + h;
  p.at = p.dfd == AT_FDCWD ? p.path : p.leaf_host;
  if (fstatat(p.dfd, p.at.c_str(), &p.st, AT_SYMLINK_NOFOLLOW) == 0) {
    p.exists = true;
    return kOk;
  }
  // The name stands for a host file that is gone.
  if (!for_new) return kErrFileNotFound;
  // `leaf_host` and `path` keep the old host name here, so a file made under a bound name gets the
  // same host name again.
  p.exists = false;
  return kOk;
}

// Looks up a directory reached before and checks each step of its chain by lstat, so a replaced
// parent or a link put in its place is noticed. In the scope of the last check a caller that
// passes `trusted` gets the answer without `st` being filled.
bool HostDrive::reach_known_dir(const std::string& key, std::string& host, struct stat& st,
                                bool* trusted, const KnownStep** last) {
  auto it = places_.find(key);
  if (it == places_.end()) return false;
  KnownDir& k = it->second;
  const uint64_t scope = lookup_scope();
  // Points into places_, so it must not be used after this returns false (the entry may be erased)
  // or after remember_dir().
  if (last) *last = &k.chain.back();
  if (scope != 0 && k.checked_in == scope) {
    host = k.chain.back().host;
    if (trusted) {
      *trusted = true;
      return true;
    }
  }
  for (const KnownStep& step : k.chain) {
    if (lstat(step.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != step.dev ||
        st.st_ino != step.ino) {
      places_.erase(it);
      return false;
    }
  }
  k.checked_in = scope;
  host = k.chain.back().host;
  return true;
}

void HostDrive::remember_dir(const std::string& key, const std::vector<KnownStep>& chain) {
  // The entries are only shortcuts that locate() makes again, so the whole map can go when it is
  // full.
  if (places_.size() >= 4096) places_.clear();
  places_[key] = KnownDir{chain, lookup_scope()};
}

// Moves the tables of a renamed directory and of those below it to their new host paths, so their
// aliases live on. The test for '/' keeps /r/DOS2 out when /r/DOS is renamed. They are collected
// first, as inserting while walking the map could upset the walk.
void HostDrive::rekey(const std::string& from, const std::string& to) {
  std::vector<std::pair<std::string, DirCache>> moved;
  for (auto it = dirs_.begin(); it != dirs_.end();) {
    const std::string& k = it->first;
    if (k == from || (k.size() > from.size() && k.compare(0, from.size(), from) == 0 &&
                      k[from.size()] == '/')) {
      moved.emplace_back(to + k.substr(from.size()), std::move(it->second));
      it = dirs_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [k, c] : moved) {
    c.scanned = false;  // read again at the next look, with the names kept
    dirs_[k] = std::move(c);
  }
  for (auto& [holder, dir] : shown_)
    if (dir == from || (dir.size() > from.size() && dir.compare(0, from.size(), from) == 0 &&
                        dir[from.size()] == '/'))
      dir = to + dir.substr(from.size());
}

// Tables that a new reading would make alike go first. If more than three quarters of the limit
// remain (75 of 100, say), the least recently used go next. Directories on show are spared in that
// second step, so the count can stay above the mark.
void HostDrive::limit_dir_tables() {
  if (dirs_.size() < kDirTables) return;
  auto shown = [&](const std::string& dir) {
    for (const auto& [holder, d] : shown_)
      if (d == dir) return true;
    return false;
  };
  for (auto it = dirs_.begin(); it != dirs_.end();)
    it = it->second.names.remade_alike() ? dirs_.erase(it) : std::next(it);
  const size_t keep = kDirTables * 3 / 4;
  if (dirs_.size() <= keep) return;
  std::vector<std::pair<uint64_t, std::string>> by_use;
  for (const auto& [dir, c] : dirs_)
    if (!shown(dir)) by_use.emplace_back(c.used, dir);
  std::sort(by_use.begin(), by_use.end());
  for (size_t i = 0; i < by_use.size() && dirs_.size() > keep; ++i) dirs_.erase(by_use[i].second);
}

// `holder` serves only as a key. A null `dir`, or one that does not lead to a directory, ends the
// holder's claim.
void HostDrive::show_names(const void* holder, const std::string* dir) {
  if (!dir) {
    shown_.erase(holder);
    return;
  }
  Place p;
  if (locate(*dir, p) == kOk && (p.root || S_ISDIR(p.st.st_mode)))
    shown_[holder] = p.path;
  else
    shown_.erase(holder);
}

void HostDrive::note_new_name(const Place& p) {
  auto it = dirs_.find(p.dir);
  if (it == dirs_.end()) return;
  DirCache& c = it->second;
  c.names.bind(p.leaf_dos, p.leaf_host);
  note_dir_time(p, c);
}

// The drive's own change moved the directory's time; noting the new one avoids a needless reading.
// Within a scope the table is used as it is anyway, so it is only marked stale and read again
// after the scope.
void HostDrive::note_dir_time(const Place& p, DirCache& c) {
  const uint64_t scope = lookup_scope();
  if (scope != 0 && c.checked_in == scope) {
    c.stale = true;
    return;
  }
  struct stat st {};
  if ((p.dfd != AT_FDCWD ? fstat(p.dfd, &st) : ::stat(p.dir.c_str(), &st)) == 0) c.mtim = st.st_mtim;
}

void HostDrive::note_gone(const Place& p) {
  auto it = dirs_.find(p.dir);
  if (it == dirs_.end()) return;
  DirCache& c = it->second;
  c.names.forget(p.leaf_host);
  note_dir_time(p, c);
}

}  // namespace kv::dos::host_detail

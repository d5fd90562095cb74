// Seeded random file operations on a FAT drive, checked against a simple in-memory model,
// then by fsck.fat -n and an mtools read-back. Header-only so the long run in bench/ uses
// the same engine as the short run of the suite.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/dos/fat/fat_drive.h"

namespace fatrandom {

// Drives a FAT volume with random operations and keeps a map of what it should hold. Each step
// predicts from the map whether the call must succeed, makes it on the drive, reports any
// disagreement as text and only then updates the map; an empty string means agreement. A failure
// or short write that a full disk explains is accepted. The map can afterwards be compared with
// the drive's own listing and reads, and, once the drive is closed, with fsck.fat and mtools run
// through the shell on the image.
inline std::string shell_quote(const std::string& s) {
  std::string r = "'";
  // A single quote can't be escaped inside single quotes, so the string is closed, an escaped
  // quote added and the string reopened: a'b becomes 'a'\''b'.
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// Runs cmd through the shell and collects its standard output, zero bytes included. Returns the
// exit status, or -1 when the pipe can't be opened or the command did not exit normally. out may
// be null.
inline int run_cmd(const std::string& cmd, std::string* out) {
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  int st = pclose(f);
  if (out) *out = text;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// What the model expects at one path. data has a meaning for files only.
struct Node {
  bool dir = false;
  std::string data;
};

// Keeps a reference to the drive, so the drive must outlive the runner. Model keys are full paths
// with backslashes, in the ANSI code page.
class Runner {
 public:
  // The model starts with the root alone and no label, so the drive must start empty too. The root
  // is never erased, which is why paths(true) always has something to pick.
  Runner(kv::dos::FatDrive& d, uint32_t seed) : d_(d), rng_(seed) { model_["\\"] = Node{true, {}}; }

  // Runs `ops` operations; empty, or a description of the first disagreement.
  std::string run(int ops) {
    for (int i = 0; i < ops; ++i) {
      std::string e = step();
      if (!e.empty()) return "op " + std::to_string(i) + ": " + e;
    }
    return {};
  }

  // The image after d_ was closed: fsck.fat and mtools must agree with the model.
  std::string check_with_tools(const std::string& img) {
    std::string out;
    // The error stream is folded in so that the whole report ends up in the returned text.
    if (run_cmd("fsck.fat -n " + shell_quote(img) + " 2>&1", &out) != 0) return "fsck.fat: " + out;
    for (auto& [p, n] : model_) {
      if (n.dir) continue;
      // mtools gets UTF-8 and forward slashes: \D1\A becomes ::/D1/A.
      std::string m = kv::cp::ansi_to_utf8(p);
      for (char& c : m) if (c == '\\') c = '/';
      std::string got;
      // The file is copied to standard output and messages are discarded, so got holds nothing but
      // file bytes.
      run_cmd("LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 mcopy -n -i " + shell_quote(img) + " " + shell_quote("::" + m) +
                  " - 2>/dev/null",
              &got);
      if (got != n.data) return "mcopy of " + p + " differs (" + std::to_string(got.size()) +
                                " bytes, want " + std::to_string(n.data.size()) + ")";
    }
    // An empty label_ means that none was set or that the last one was cleared, so there is no
    // text to look for.
    if (!label_.empty()) {
      run_cmd("MTOOLS_SKIP_CHECK=1 mlabel -s -i " + shell_quote(img) + " :: 2>&1", &out);
      if (out.find(label_) == std::string::npos) return "label: " + out;
    }
    return {};
  }

  // The drive's own view must match the model too.
  std::string check_with_drive() {
    for (auto& [p, n] : model_) {
      if (!n.dir) {
        std::string got;
        if (int e = read_all(p, got)) return "read " + p + ": error " + std::to_string(e);
        if (got != n.data) return "contents of " + p;
        continue;
      }
      std::vector<kv::dos::DirItem> items;
      if (int e = d_.list(p, items)) return "list " + p + ": error " + std::to_string(e);
      size_t count = 0;
      for (auto& it : items) {
        // These entries exist on the volume but have no node in the model, so they must stay out
        // of the count.
        if (it.name == "." || it.name == ".." || (it.attr & kv::dos::kAttrVolume)) continue;
        ++count;
        if (!model_.count(join(p, it.name))) return "unexpected " + join(p, it.name);
      }
      // The loop above catches names the model lacks; the count catches names the drive has lost.
      if (count != children(p).size()) return "entry count of " + p;
    }
    return {};
  }

  // Counts every node, directories and the root included, so the result is at least 1.
  size_t files() const { return model_.size(); }

 private:
  static std::string join(const std::string& dir, const std::string& name) {
    return dir == "\\" ? "\\" + name : dir + "\\" + name;
  }
  // \A gives the root and \D1\A gives \D1. The root gives itself, so children() has to leave it
  // out explicitly.
  static std::string parent_of(const std::string& p) {
    size_t cut = p.rfind('\\');
    return cut == 0 ? "\\" : p.substr(0, cut);
  }
  std::vector<std::string> children(const std::string& dir) const {
    std::vector<std::string> r;
    for (auto& [p, n] : model_)
      if (p != "\\" && parent_of(p) == dir) r.push_back(p);
    return r;
  }
  // v must not be empty, or size() - 1 wraps around. The result refers into v, so copy it if v is
  // a temporary.
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng_)];
  }
  int uni(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::vector<std::string> paths(bool dirs) const {
    std::vector<std::string> r;
    for (auto& [p, n] : model_)
      if (n.dir == dirs) r.push_back(p);
    return r;
  }
  // The parent exists, but the path itself may be taken already. With so few names this happens
  // often, which exercises the refusals as well.
  std::string fresh_path() {
    static const std::vector<std::string> names = {"A", "B.TXT", "C.DAT", "LONGNAME.EXT", "X1",
                                                   "Y2.Z", "D1", "D2", "\xC9T\xC9.TXT"};
    return join(pick(paths(true)), pick(names));
  }
  std::string bytes(size_t n) {
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng_());
    return s;
  }
  int read_all(const std::string& p, std::string& out) {
    out.clear();
    int fh = -1;
    if (int e = d_.open(p, kv::dos::OpenMode::Read, fh)) return e;
    // 3000 is no multiple of 512, so the second read starts 440 bytes into a sector.
    char buf[3000];
    for (;;) {
      size_t got = 0;
      if (int e = d_.read(fh, buf, sizeof buf, got)) { d_.close(fh); return e; }
      if (!got) break;
      out.append(buf, got);
    }
    return d_.close(fh);
  }
  // False also when the query itself fails, so the caller then reports the original error instead
  // of excusing it.
  bool disk_full() {
    kv::dos::DiskFree df;
    return d_.disk_free(df) == 0 && df.free_clusters == 0;
  }
  static std::string err(const std::string& what, int e) {
    return what + " gave " + std::to_string(e);
  }

  // One operation, with its kind drawn evenly from ten numbers; create and rename own two each and
  // so come up twice as often.
  std::string step() {
    using namespace kv::dos;
    int op = uni(0, 9);
    std::string p = fresh_path();
    bool exists = model_.count(p) != 0;
    switch (op) {
      case 0: case 1: {  // create and write
        int fh = -1;
        int e = d_.create(p, 0, false, fh);
        // The test of exists must come first, because model_[p] would insert a node for an unknown
        // path. Creating over a file replaces it; over a directory it must fail.
        bool ok = !exists || !model_[p].dir;
        if (e && ok && disk_full()) return {};
        if ((e == 0) != ok) return err("create " + p, e);
        if (e) return {};
        std::string data = bytes(static_cast<size_t>(uni(0, 6000)));
        size_t put = 0;
        e = d_.write(fh, data.data(), data.size(), put);
        int c = d_.close(fh);
        if (e || c || (put != data.size() && !disk_full())) return err("write " + p, e ? e : c);
        // After a short write on a full disk the model keeps just the prefix that was stored.
        model_[p] = Node{false, data.substr(0, put)};
        return {};
      }
      case 2: {  // overwrite or extend inside a file
        auto fs = paths(false);
        if (fs.empty()) return {};
        std::string f = pick(fs);
        Node& n = model_[f];
        int fh = -1;
        if (int e = d_.open(f, OpenMode::ReadWrite, fh)) return err("open " + f, e);
        // May lie up to 700 bytes past the end, so some writes leave a gap.
        size_t at = static_cast<size_t>(uni(0, static_cast<int>(n.data.size()) + 700));
        std::string data = bytes(static_cast<size_t>(uni(1, 3000)));
        uint64_t pos = 0;
        d_.seek(fh, static_cast<int64_t>(at), Whence::Set, pos);
        size_t put = 0;
        int e = d_.write(fh, data.data(), data.size(), put);
        int c = d_.close(fh);
        if (e || c || (put != data.size() && !disk_full())) return err("patch " + f, e ? e : c);
        data.resize(put);
        if (put == 0) {
          // Nothing written: a gap that did not fit may still have been zero-filled in part.
          std::string now;
          read_all(f, now);
          if (now.size() < n.data.size() || now.compare(0, n.data.size(), n.data) != 0)
            return "failed patch changed " + f;
          n.data = now;
          return {};
        }
        // With 100 bytes, at = 600 and 50 written, the model grows to 600 with zeros, then to 650.
        // With at = 10 the size stays 100 and bytes 10 to 59 are replaced.
        if (at > n.data.size()) n.data.resize(at, '\0');
        if (n.data.size() < at + data.size()) n.data.resize(at + data.size());
        n.data.replace(at, data.size(), data);
        return {};
      }
      case 3: {  // truncate with a write of nothing
        auto fs = paths(false);
        if (fs.empty()) return {};
        std::string f = pick(fs);
        Node& n = model_[f];
        // Never past the end, so this case can only shorten the file or leave its length alone.
        size_t at = static_cast<size_t>(uni(0, static_cast<int>(n.data.size())));
        int fh = -1;
        if (int e = d_.open(f, OpenMode::Write, fh)) return err("open " + f, e);
        uint64_t pos = 0;
        size_t put = 0;
        d_.seek(fh, static_cast<int64_t>(at), Whence::Set, pos);
        // By DOS convention a write of zero bytes sets the file's length to the current position.
        int e = d_.write(fh, "", 0, put);
        d_.close(fh);
        if (e) return err("truncate " + f, e);
        n.data.resize(at);
        return {};
      }
      case 4: {  // delete
        int e = d_.remove(p);
        bool ok = exists && !model_[p].dir;
        if ((e == 0) != ok) return err("delete " + p, e);
        if (ok) model_.erase(p);
        return {};
      }
      case 5: {  // mkdir
        int e = d_.make_dir(p);
        if (e && !exists && disk_full()) return {};
        // Success is expected exactly when the name is free; a file of that name blocks it just as
        // a directory does.
        if ((e == 0) == exists) return err("mkdir " + p, e);
        if (!e) model_[p] = Node{true, {}};
        return {};
      }
      case 6: {  // rmdir
        auto ds = paths(true);
        std::string dpath = pick(ds);
        int e = d_.remove_dir(dpath);
        // The root and any directory with entries must be refused.
        bool ok = dpath != "\\" && children(dpath).empty();
        if ((e == 0) != ok) return err("rmdir " + dpath, e);
        if (ok) model_.erase(dpath);
        return {};
      }
      case 7: case 8: {  // rename, perhaps into another directory
        auto all = paths(false);
        for (auto& x : paths(true)) if (x != "\\") all.push_back(x);
        if (all.empty()) return {};
        std::string from = pick(all);
        std::string to = p;
        // A directory can't move below itself, as in \D1 to \D1\A. The added backslash keeps a
        // sibling whose name merely begins the same from matching.
        bool into_self = model_[from].dir && (to == from || to.rfind(from + "\\", 0) == 0);
        int e = d_.rename(from, to);
        bool ok = !model_.count(to) && !into_self;
        if (e && ok && disk_full()) return {};
        if ((e == 0) != ok) return err("rename " + from + " -> " + to, e);
        if (!ok) return {};
        std::map<std::string, Node> moved;
        for (auto it = model_.begin(); it != model_.end();) {
          // A renamed directory takes its subtree along: for \D1 to \A\D2, the key \D1\X1 becomes
          // \A\D2\X1, and the directory's own key gets an empty tail.
          if (it->first == from || it->first.rfind(from + "\\", 0) == 0) {
            moved[to + it->first.substr(from.size())] = it->second;
            it = model_.erase(it);
          } else {
            ++it;
          }
        }
        for (auto& [k, v] : moved) model_[k] = v;
        return {};
      }
      default: {  // label
        static const std::vector<std::string> labels = {"VOLUME", "DISK 2", "", "NEW LABEL"};
        std::string l = pick(labels);
        if (int e = d_.set_label(l)) return err("label", e);
        label_ = l;
        std::string got;
        d_.label(got);
        if (got != l) return "label reads back as '" + got + "'";
        return {};
      }
    }
  }

  kv::dos::FatDrive& d_;
  std::mt19937 rng_;
  std::map<std::string, Node> model_;
  std::string label_;
};

}  // namespace fatrandom

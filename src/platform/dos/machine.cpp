/*
 * Turns DOS calls on paths and handles into calls on the drive objects behind the letters. A path
 * is made absolute from the current drive and directory, upper-cased and checked, then handed to
 * its drive as a path from the root. An open handle is a slot that pairs a drive index with the
 * drive's own handle. A search keeps its matches here, while the caller's record carries an id and
 * a position. Temporary files live on a hidden drive that takes an unused letter and moves when
 * that letter is mounted.
 */
#include "platform/dos/machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/codepage.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/drive_factory.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/machine_file.h"
#include "platform/dos/regular_file.h"

namespace kv::dos {
namespace {

// Not owned; the destructor clears it when the machine destroyed is the current one.
Machine* g_current = nullptr;

// DOS keeps handles 0 to 4 for the standard devices, so files start at 5.
constexpr int kFirstHandle = 5;
constexpr int kMaxHandles = 250;
constexpr size_t kMaxSearches = 128;
constexpr size_t kMaxPath = 1024;
constexpr uint8_t kFindMagic = 0xA5;

struct Search {
  uint32_t id = 0;
  uint64_t used = 0;
  std::vector<DirItem> items;  // the matches, in directory order
};

// A `drive` of -1 marks a free slot. The index is that of the letter in the path, so an alias is
// followed anew at each use.
struct Handle {
  int drive = -1;
  int fh = -1;
};

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
  // The cast matters for the top byte: shifted by 24 as an int it could reach the sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Joins the first `n` components: DOS and BIN with 1 give "\DOS", with 0 the root "\".
std::string join_inside(const std::vector<std::string>& comps, size_t n) {
  if (n == 0) return "\\";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += "\\" + comps[i];
  return s;
}

}  // namespace

// A letter can have a spec without a drive object: that is how an alias is kept, and at() finds
// the drive it stands for.
struct Machine::Impl {
  DriveSpec specs[26];
  bool has_spec[26] = {};
  std::unique_ptr<Drive> drives[26];
  std::string cur[26];  // DOS's current directory per drive: "\" or "\DIR\SUB"
  std::unique_ptr<Drive> temp_drive;
  int temp_index = -1;
  std::string temp_dir;
  std::vector<Handle> handles;  // handle kFirstHandle + i
  std::vector<Search> searches;
  uint32_t next_search = 1;
  uint64_t clock = 0;
  unsigned temp_counter = 0;

  Impl() {
    for (auto& c : cur) c = "\\";
  }

  // The drive behind a letter, the hidden temporary drive included; aliases followed.
  Drive* at(int index) {
    // An alias is followed one step only: its target must hold a drive object itself, so an alias
    // of an alias, or of its own letter, gives nullptr. That also rules out endless loops.
    if (index < 0 || index >= 26) return nullptr;
    if (index == temp_index) return temp_drive.get();
    if (has_spec[index] && specs[index].kind == "alias") {
      int t = specs[index].target[0] - 'A';
      if (t == index || t < 0 || t >= 26) return nullptr;
      return drives[t].get();
    }
    return drives[index].get();
  }

  // Keeps the present letter while nothing is mounted on it, else takes the highest free one from
  // Z down. With all 26 letters taken the index stays -1 and make_temp_file() fails.
  void choose_temp_letter() {
    if (!temp_drive) return;
    if (temp_index >= 0 && !has_spec[temp_index] && !drives[temp_index]) return;
    temp_index = -1;
    for (int i = 25; i >= 0; --i) {
      if (!has_spec[i] && !drives[i]) {
        temp_index = i;
        cur[i] = "\\";
        return;
      }
    }
  }

  // The pointer leads into a vector, so it holds only until a search is added or dropped.
  Search* find_search(uint32_t id) {
    for (auto& s : searches)
      if (s.id == id) return &s;
    return nullptr;
  }

  void drop_search(uint32_t id) {
    for (size_t i = 0; i < searches.size(); ++i) {
      if (searches[i].id == id) {
        searches.erase(searches.begin() + static_cast<long>(i));
        return;
      }
    }
  }

  Search& new_search() {
    if (searches.size() >= kMaxSearches) {
      // The search used least recently goes; its find next then reports no more files.
      size_t old = 0;
      for (size_t i = 1; i < searches.size(); ++i)
        if (searches[i].used < searches[old].used) old = i;
      searches.erase(searches.begin() + static_cast<long>(old));
    }
    searches.emplace_back();
    Search& s = searches.back();
    s.id = next_search++;
    // 0 in a record means that nothing is left to find, so it is skipped when the ids wrap round.
    if (next_search == 0) next_search = 1;
    s.used = ++clock;
    return s;
  }

  Handle* handle(int h) {
    int i = h - kFirstHandle;
    if (i < 0 || static_cast<size_t>(i) >= handles.size() || handles[i].drive < 0) return nullptr;
    return &handles[i];
  }

  // The lowest free slot is used again, so with 5 and 7 open the next handle is 6.
  int add_handle(int drive, int fh) {
    size_t i = 0;
    while (i < handles.size() && handles[i].drive >= 0) ++i;
    if (i == handles.size()) handles.emplace_back();
    handles[i] = Handle{drive, fh};
    return kFirstHandle + static_cast<int>(i);
  }

  size_t open_handles() const {
    size_t n = 0;
    for (auto& h : handles)
      if (h.drive >= 0) ++n;
    return n;
  }
};

Machine::Machine() : impl_(std::make_unique<Impl>()) {}

// Files are closed while the drives still exist, as the drive objects go with impl_ only after
// this body.
Machine::~Machine() {
  for (size_t i = 0; i < impl_->handles.size(); ++i)
    if (impl_->handles[i].drive >= 0) close(kFirstHandle + static_cast<int>(i));
  if (g_current == this) g_current = nullptr;
}

Machine* Machine::current() { return g_current; }
void Machine::set_current(Machine* m) { g_current = m; }

// Reads machine.ini and mounts its drives. A drive that fails does not stop the others: the rest
// are still mounted, and the first failure is what the caller gets back in `why`.
int Machine::load(const std::string& machine_dir, std::string& why) {
  folder_ = machine_dir;
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  std::string text, read_why;
  if (int r = read_regular(folder_ + "/machine.ini", text, read_why)) {
    // Only the result 1 needs a text made here; for other failures read_regular() has given its
    // own reason.
    why = r == 1 ? "cannot read " + folder_ + "/machine.ini" : read_why;
    return r == 1 ? kErrFileNotFound : kErrAccessDenied;
  }
  std::vector<DriveSpec> specs;
  if (parse_machine_file(text, folder_, specs, why)) return kErrInvalidFunction;
  // Physical drives first, so that aliases find them.
  int rc = kOk;
  std::string first_why;
  for (int pass = 0; pass < 2; ++pass) {
    for (const DriveSpec& s : specs) {
      if ((s.kind == "alias") != (pass == 1)) continue;
      std::string w;
      if (mount(s, w) != kOk && rc == kOk) {
        rc = kErrGeneralFailure;
        first_why = std::string(1, s.letter) + ": " + w;
      }
    }
  }
  // Start on the first fixed drive, as DOS boots from C: when there is one.
  for (int i = 2; i < 26; ++i) {
    // Index 2 is C:. An alias has no object in drives[], so it is passed over, and without a match
    // the current drive stays as it was.
    if (impl_->drives[i] && i != impl_->temp_index) {
      current_drive_ = i;
      break;
    }
  }
  if (rc != kOk) why = first_why;
  return rc;
}

int Machine::mount(const DriveSpec& desc, std::string& why) {
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(desc.letter)));
  if (letter < 'A' || letter > 'Z') {
    why = "not a drive letter";
    return kErrInvalidDrive;
  }
  int i = letter - 'A';
  // The old drive must stay while a command holds data read from it, so this comes before anything
  // is changed.
  if (impl_->drives[i] && impl_->drives[i]->medium_held()) {
    why = "a command holds data read from this drive";
    return kErrDiskChange;
  }
  if (desc.kind == "alias") {
    if (desc.target.size() != 1) {
      why = "alias needs a drive letter";
      return kErrInvalidDrive;
    }
    // unmount() clears the spec of the letter, so it has to run before the new one is written.
    unmount(letter);
    impl_->specs[i] = desc;
    impl_->specs[i].letter = letter;
    impl_->specs[i].target[0] =
        static_cast<char>(std::toupper(static_cast<unsigned char>(desc.target[0])));
    impl_->has_spec[i] = true;
    impl_->choose_temp_letter();
    return kOk;
  }
  // The new drive is made before the old one is taken off, so a failure here leaves the former
  // mount as it was.
  std::unique_ptr<Drive> d = make_drive(desc, why);
  if (!d) return kErrInvalidDrive;
  DriveSpec s = desc;
  s.letter = letter;
  mount_drive(s, std::move(d));
  return kOk;
}

// Takes ownership of `drive` and replaces what the letter held. With a letter outside A to Z
// nothing is mounted and the object is destroyed on return.
void Machine::mount_drive(const DriveSpec& desc, std::unique_ptr<Drive> drive) {
  int i = std::toupper(static_cast<unsigned char>(desc.letter)) - 'A';
  if (i < 0 || i >= 26) return;
  unmount(static_cast<char>('A' + i));
  impl_->specs[i] = desc;
  impl_->specs[i].letter = static_cast<char>('A' + i);
  impl_->has_spec[i] = true;
  impl_->drives[i] = std::move(drive);
  impl_->cur[i] = "\\";
  // The letter just taken may be the one the temporary drive was using.
  impl_->choose_temp_letter();
}

void Machine::unmount(char letter) {
  int i = std::toupper(static_cast<unsigned char>(letter)) - 'A';
  if (i < 0 || i >= 26) return;
  // Handles on the drive become invalid.
  for (auto& h : impl_->handles) {
    if (h.drive == i) {
      // The drive closes its own handle before the object is destroyed below; the slot is then
      // free for another file.
      if (impl_->drives[i]) impl_->drives[i]->close(h.fh);
      h = Handle{};
    }
  }
  impl_->drives[i].reset();
  impl_->has_spec[i] = false;
  impl_->specs[i] = DriveSpec{};
  impl_->cur[i] = "\\";
}

const DriveSpec* Machine::drive_spec(char letter) const {
  int i = std::toupper(static_cast<unsigned char>(letter)) - 'A';
  if (i < 0 || i >= 26 || !impl_->has_spec[i]) return nullptr;
  return &impl_->specs[i];
}

// Hides the temporary drive from callers, while the code in here reaches it through at().
Drive* Machine::drive(int index) {
  if (index == impl_->temp_index) return nullptr;
  return impl_->at(index);
}

bool Machine::is_alias(int index) const {
  return index >= 0 && index < 26 && impl_->has_spec[index] &&
         impl_->specs[index].kind == "alias";
}

FloppyDevice* Machine::floppy(int index) {
  Drive* d = drive(index);
  return d ? d->floppy() : nullptr;
}

// Splits a DOS path into the drive and the components of its absolute form.
static int split_path(const std::string& path, bool wild, int current_drive,
                      const std::string* cur, int& drive, std::vector<std::string>& comps) {
  comps.clear();
  // Checks on the text come first; whether the drive exists is left to the caller. On an error
  // `drive` and `comps` may be partly filled and should not be used.
  if (path.empty() || path.size() > kMaxPath) return kErrPathNotFound;
  std::string rest = path;
  drive = current_drive;
  if (path.size() >= 2 && path[1] == ':') {
    unsigned char c = kv::cp::ansi_upper(static_cast<unsigned char>(path[0]));
    if (c < 'A' || c > 'Z') return kErrInvalidDrive;
    drive = c - 'A';
    rest = path.substr(2);
  }
  bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  // A relative path starts from the current directory of its own drive: with \DOS current on C:,
  // "C:BIN" gives DOS and BIN, while "C:\BIN" gives BIN alone.
  if (!absolute) {
    const std::string& base = cur[drive];
    size_t i = 0;
    while (i < base.size()) {
      if (base[i] == '\\') { ++i; continue; }
      size_t j = base.find('\\', i);
      if (j == std::string::npos) j = base.size();
      comps.push_back(base.substr(i, j - i));
      i = j;
    }
  }
  // Components of the text.
  std::vector<std::string> parts;
  {
    size_t i = absolute ? 1 : 0;
    std::string part;
    // Runs one step past the end so that the last part is stored as well.
    for (; i <= rest.size(); ++i) {
      if (i == rest.size() || rest[i] == '\\' || rest[i] == '/') {
        parts.push_back(part);
        part.clear();
      } else {
        part += rest[i];
      }
    }
  }
  // A trailing backslash ("C:\DOS\") names the directory itself.
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  // One empty part means there was no name at all: "\" is then the root, and "C:" the current
  // directory of C:.
  if (parts.size() == 1 && parts[0].empty()) parts.clear();
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::string& raw = parts[k];
    bool last = k + 1 == parts.size();
    // An empty part in the middle comes from a doubled separator, as in "A\\B", and is refused.
    if (raw.empty()) return kErrPathNotFound;
    if (raw == ".") continue;
    if (raw == "..") {
      // Going above the root is an error, not a stay at the root.
      if (comps.empty()) return kErrPathNotFound;
      comps.pop_back();
      continue;
    }
    std::string up = trim_83(kv::cp::ansi_upper(raw));
    // Wildcards pass in the last part only, and only if the caller allows them. A bad last name
    // counts as a missing file, a bad directory name as a missing path.
    if (!is_valid_83(up, wild && last)) return last ? kErrFileNotFound : kErrPathNotFound;
    comps.push_back(up);
  }
  return kOk;
}

// The letter of the temporary folder reaches only the temporary files themselves, so
// that nothing probing drive letters finds a drive there.
static bool temp_path_ok(const std::vector<std::string>& comps) {
  // Lets through a single name in the root that begins with KV_ and has no wildcards, the form
  // make_temp_file() gives out.
  return comps.size() == 1 && comps[0].compare(0, 3, "KV_") == 0 && !has_wildcards(comps[0]);
}

int Machine::resolve(const std::string& path, int& drive, std::string& inside) const {
  std::vector<std::string> comps;
  int r = split_path(path, false, current_drive_, impl_->cur, drive, comps);
  if (r) return r;
  // With this check a successful resolve() means that at() gives a drive, so the code after
  // KV_RESOLVE uses `d` without testing it.
  if (!impl_->at(drive)) return kErrInvalidDrive;
  if (drive == impl_->temp_index && !temp_path_ok(comps)) return kErrInvalidDrive;
  inside = join_inside(comps, comps.size());
  return kOk;
}

// Resolves a path to its drive object and the path inside it.
#define KV_RESOLVE(path, d, inside)              \
  int d##_index = 0;                             \
  std::string inside;                            \
  {                                              \
    int r_ = resolve(path, d##_index, inside);   \
    if (r_) return r_;                           \
  }                                              \
  Drive* d = impl_->at(d##_index);

// Shared by the calls that open or create a file; `make` does the part that differs. A slot is
// taken only after it succeeds, and `handle` is left alone on an error.
int Machine::new_handle(const std::string& path,
                        const std::function<int(Drive&, const std::string&, int&)>& make,
                        int& handle) {
  KV_RESOLVE(path, d, inside);
  // Checked before the drive is asked, so with a full table no file is created or opened in vain.
  if (impl_->open_handles() >= kMaxHandles) return kErrTooManyOpen;
  int fh = -1;
  int r = make(*d, inside, fh);
  if (r) return r;
  handle = impl_->add_handle(d_index, fh);
  return kOk;
}

int Machine::open(const std::string& path, OpenMode mode, int& handle) {
  return new_handle(path, [mode](Drive& d, const std::string& in, int& fh) { return d.open(in, mode, fh); },
                    handle);
}

int Machine::open_read(const std::string& path, unsigned how, int& handle) {
  return new_handle(path, [how](Drive& d, const std::string& in, int& fh) { return d.open_read(in, how, fh); },
                    handle);
}

int Machine::create(const std::string& path, uint8_t attr, int& handle) {
  // The directory bit is taken out, since this call makes files only; make_dir() makes
  // directories.
  const uint8_t a = attr & ~kAttrDirectory;
  return new_handle(path, [a](Drive& d, const std::string& in, int& fh) { return d.create(in, a, false, fh); },
                    handle);
}

int Machine::create_new(const std::string& path, uint8_t attr, int& handle) {
  const uint8_t a = attr & ~kAttrDirectory;
  return new_handle(path, [a](Drive& d, const std::string& in, int& fh) { return d.create(in, a, true, fh); },
                    handle);
}

int Machine::read(int handle, void* buf, size_t n, size_t& got) {
  // Cleared before the handle is checked, so a failed call does not leave an old count with the
  // caller.
  got = 0;
  Handle* h = impl_->handle(handle);
  if (!h) return kErrInvalidHandle;
  Drive* d = impl_->at(h->drive);
  return d ? d->read(h->fh, buf, n, got) : kErrInvalidHandle;
}

int Machine::write(int handle, const void* buf, size_t n, size_t& put) {
  put = 0;
  Handle* h = impl_->handle(handle);
  if (!h) return kErrInvalidHandle;
  Drive* d = impl_->at(h->drive);
  return d ? d->write(h->fh, buf, n, put) : kErrInvalidHandle;
}

int Machine::seek(int handle, int64_t off, Whence whence, uint64_t& pos) {
  Handle* h = impl_->handle(handle);
  if (!h) return kErrInvalidHandle;
  Drive* d = impl_->at(h->drive);
  return d ? d->seek(h->fh, off, whence, pos) : kErrInvalidHandle;
}

int Machine::stretch(int handle, uint64_t at, uint64_t& hole, uint64_t& data) {
  Handle* h = impl_->handle(handle);
  if (!h) return kErrInvalidHandle;
  Drive* d = impl_->at(h->drive);
  return d ? d->stretch(h->fh, at, hole, data) : kErrInvalidHandle;
}

// The slot is freed even when the drive reports an error, so a handle is closed once and its
// number may be given out again.
int Machine::close(int handle) {
  Handle* h = impl_->handle(handle);
  if (!h) return kErrInvalidHandle;
  Drive* d = impl_->at(h->drive);
  int r = d ? d->close(h->fh) : kErrInvalidHandle;
  *h = Handle{};
  return r;
}

int Machine::copy_rest(int in, int out, uint64_t& copied) {
  copied = 0;
  Handle* a = impl_->handle(in);
  Handle* b = impl_->handle(out);
  if (!a || !b) return kErrInvalidHandle;
  Drive* da = impl_->at(a->drive);
  Drive* db = impl_->at(b->drive);
  if (!da || !db) return kErrInvalidHandle;
  // The drive of the source does the copying and is handed the other one, which may be a different
  // drive or the same.
  return da->copy_rest(a->fh, *db, b->fh, copied);
}

int Machine::copy_part(int in, int out, uint64_t max, uint64_t& copied) {
  copied = 0;
  Handle* a = impl_->handle(in);
  Handle* b = impl_->handle(out);
  if (!a || !b) return kErrInvalidHandle;
  Drive* da = impl_->at(a->drive);
  Drive* db = impl_->at(b->drive);
  if (!da || !db) return kErrInvalidHandle;
  return da->copy_part(a->fh, *db, b->fh, max, copied);
}

int Machine::get_file_time(int handle, uint16_t& time, uint16_t& date) {
  Handle* h = impl_->handle(handle);
  if (!h) return kErrInvalidHandle;
  Drive* d = impl_->at(h->drive);
  return d ? d->get_time(h->fh, time, date) : kErrInvalidHandle;
}

int Machine::set_file_time(int handle, uint16_t time, uint16_t date) {
  Handle* h = impl_->handle(handle);
  if (!h) return kErrInvalidHandle;
  Drive* d = impl_->at(h->drive);
  return d ? d->set_time(h->fh, time, date) : kErrInvalidHandle;
}

int Machine::set_open_attr(int handle, uint8_t attr) {
  Handle* h = impl_->handle(handle);
  if (!h) return kErrInvalidHandle;
  Drive* d = impl_->at(h->drive);
  // Directory and volume label are kinds of entry, not flags a caller may switch on an open file.
  return d ? d->set_open_attr(h->fh, attr & ~(kAttrDirectory | kAttrVolume)) : kErrInvalidHandle;
}

// A holder shows one directory at a time, so the other mounted drives are told to let go of it. An
// empty path, or one that does not resolve, releases the holder on all of them.
void Machine::show_names(const void* holder, const std::string& path) {
  int drive = -1;
  std::string inside;
  if (path.empty() || resolve(path, drive, inside) != kOk) drive = -1;
  Drive* shown = drive >= 0 ? impl_->at(drive) : nullptr;
  for (int i = 0; i < 26; ++i)
    if (Drive* d = impl_->drives[i].get(); d && d != shown) d->show_names(holder, nullptr);
  if (shown) shown->show_names(holder, &inside);
}

int Machine::get_attr(const std::string& path, uint8_t& attr) {
  KV_RESOLVE(path, d, inside);
  return d->get_attr(inside, attr);
}

int Machine::set_attr(const std::string& path, uint8_t attr) {
  KV_RESOLVE(path, d, inside);
  // A path inside a drive that is just "\" is the root, which has no entry of its own to change.
  // The calls below that remove, make or rename refuse it for the same reason.
  if (inside == "\\") return kErrAccessDenied;
  return d->set_attr(inside, attr & ~(kAttrDirectory | kAttrVolume));
}

int Machine::remove(const std::string& path) {
  KV_RESOLVE(path, d, inside);
  if (inside == "\\") return kErrAccessDenied;
  return d->remove(inside);
}

int Machine::make_dir(const std::string& path) {
  KV_RESOLVE(path, d, inside);
  if (inside == "\\") return kErrAccessDenied;
  return d->make_dir(inside);
}

int Machine::remove_dir(const std::string& path) {
  KV_RESOLVE(path, d, inside);
  if (inside == "\\") return kErrAccessDenied;
  // DOS refuses to remove the current directory of a drive.
  for (int i = 0; i < 26; ++i) {
    // Drive objects are compared, not letters, so the current directory of an alias to the same
    // drive counts as well.
    if (impl_->at(i) != d) continue;
    const std::string& c = impl_->cur[i];
    // A current directory below the one to be removed blocks it too. The backslash test keeps
    // \DOS2 from blocking the removal of \DOS.
    if (c == inside || (c.size() > inside.size() && c.compare(0, inside.size(), inside) == 0 &&
                        c[inside.size()] == '\\'))
      return kErrCurrentDir;
  }
  return d->remove_dir(inside);
}

int Machine::change_dir(const std::string& path) {
  KV_RESOLVE(path, d, inside);
  DirItem it;
  int r = d->stat(inside, it);
  if (r) return r == kErrFileNotFound ? kErrPathNotFound : r;
  if (!(it.attr & kAttrDirectory)) return kErrPathNotFound;
  // Set for the letter named in the path, so an alias keeps a current directory apart from its
  // target's. The current drive does not change.
  impl_->cur[d_index] = inside;
  return kOk;
}

int Machine::rename(const std::string& from, const std::string& to) {
  KV_RESOLVE(from, a, in_a);
  KV_RESOLVE(to, b, in_b);
  // Two letters for the same drive object pass, so a rename between a drive and its alias works.
  if (a != b) return kErrNotSameDevice;
  if (in_a == "\\" || in_b == "\\") return kErrAccessDenied;
  return a->rename(in_a, in_b);
}

int Machine::replace(const std::string& from, const std::string& to) {
  KV_RESOLVE(from, a, in_a);
  KV_RESOLVE(to, b, in_b);
  if (a != b) return kErrNotSameDevice;
  if (in_a == "\\" || in_b == "\\") return kErrAccessDenied;
  return a->replace(in_a, in_b);
}

int Machine::stat(const std::string& path, DirItem& out) {
  KV_RESOLVE(path, d, inside);
  return d->stat(inside, out);
}

int Machine::identity(const std::string& path, FileId& out) {
  DirItem it;
  int r = stat(path, it);
  if (r) return r;
  out = it.id;
  return kOk;
}

int Machine::read_link(const std::string& path, std::string& target, FileId* reached) {
  KV_RESOLVE(path, d, inside);
  if (inside == "\\") return kErrInvalidFunction;
  return d->read_link(inside, target, reached);
}

// Unlike rename(), this works between two drives: the link's target is read on one and a link with
// the same target is made on the other.
int Machine::copy_link(const std::string& from, const std::string& to, bool replace) {
  KV_RESOLVE(from, a, in_a);
  KV_RESOLVE(to, b, in_b);
  if (in_a == "\\") return kErrInvalidFunction;
  if (in_b == "\\") return kErrAccessDenied;
  std::string target;
  if (int r = a->read_link(in_a, target, nullptr)) return r;
  return b->make_link(in_b, target, replace);
}

// What find first and find next write into the caller's record.
static void fill_record(const DirItem& it, FindRecord& rec) {
  rec.attr = it.attr;
  rec.time = it.time;
  rec.date = it.date;
  // The DOS field holds the lower 32 bits; a host file of 4 GiB or more keeps the rest in
  // the search state (find_size), up to the largest size a host drive opens.
  const uint64_t size = std::min<uint64_t>(it.size, kMaxHostFileSize);
  rec.size = static_cast<uint32_t>(size);
  // For 5 GiB (hex 140000000) the DOS field holds hex 40000000 and the first of these bytes 1. Two
  // bytes carry the size up to 48 bits.
  rec.reserved[kFindSizeHigh] = static_cast<uint8_t>(size >> 32);
  rec.reserved[kFindSizeHigh + 1] = static_cast<uint8_t>(size >> 40);
  std::string name = it.name;
  if ((it.attr & kAttrVolume) && !(it.attr & kAttrDirectory)) {
    // DOS shows an 11-character label as name, dot, extension.
    std::string lab = name.substr(0, 11);
    while (!lab.empty() && lab.back() == ' ') lab.pop_back();
    // An 11-character label such as MYDISKLABEL becomes MYDISKLA.BEL; one of eight or fewer is
    // shown without a dot.
    name = lab.size() > 8 ? lab.substr(0, 8) + "." + lab.substr(8) : lab;
  }
  std::memset(rec.name, 0, sizeof rec.name);
  // The field was zeroed first, so a shorter name ends in zeros; 12 characters are enough for 8.3
  // with its dot.
  std::memcpy(rec.name, name.data(), std::min<size_t>(name.size(), 12));
}

// Collects the matches at once, returns the first and keeps the rest for find_next(). `reserved`
// holds the mark at 0, the drive number at 1, the search id from 2 and the next position from 6,
// both low byte first.
int Machine::find_first(const std::string& pattern, uint8_t mask, FindRecord& rec) {
  std::vector<std::string> comps;
  int d_index = 0;
  int r = split_path(pattern, true, current_drive_, impl_->cur, d_index, comps);
  // A last name that is no valid DOS name cannot match an entry, so the search just comes up
  // empty.
  if (r) return r == kErrFileNotFound ? kErrNoMoreFiles : r;
  Drive* d = impl_->at(d_index);
  if (!d || d_index == impl_->temp_index) return kErrInvalidDrive;
  if (comps.empty()) return kErrNoMoreFiles;  // the root itself has no entry
  std::string dir = join_inside(comps, comps.size() - 1);
  std::string pat = comps.back();
  bool root = comps.size() == 1;
  bool label_only = mask == kAttrVolume;

  std::vector<DirItem> items;
  // A search that also wants labels has to read the directory, since a label is not found by
  // asking for the name.
  if (!has_wildcards(pat) && pat != "." && pat != ".." && !(mask & kAttrVolume)) {
    // One exact name: no need to read the whole directory.
    DirItem it;
    r = d->stat(join_inside(comps, comps.size()), it);
    if (r == kErrFileNotFound) {
      // Tell "no such entry" from "no such directory".
      DirItem parent;
      // The root needs no look; any other parent must exist and be a directory for the answer to
      // be "no more files".
      int pr = dir == "\\" ? kOk : d->stat(dir, parent);
      if (pr || (dir != "\\" && !(parent.attr & kAttrDirectory))) return kErrPathNotFound;
      return kErrNoMoreFiles;
    }
    if (r) return r;
    items.push_back(it);
  } else {
    r = d->list(dir, items);
    if (r) return r == kErrFileNotFound ? kErrPathNotFound : r;
  }
  char fp[11];
  pattern_to_fcb(pat, fp);
  // The entries found stay in the list read, in their order (a big directory is not held
  // twice).
  auto skip = [&](const DirItem& it) {
    // Entries of long names carry the volume bit among others, so they are dropped before the
    // label test could take them for labels.
    if (it.attr == kAttrLongName) return true;
    bool is_label = (it.attr & kAttrVolume) != 0;
    if (label_only) {
      // Labels count in the root only, and they are not compared with the pattern: any label there
      // matches.
      if (!is_label || !root) return true;
    } else if (is_label) {
      if (!(mask & kAttrVolume) || !root) return true;
    } else {
      // Read-only and archive never exclude; hidden, system and directory need the mask.
      uint8_t need = it.attr & (kAttrHidden | kAttrSystem | kAttrDirectory);
      // Each of these bits on the entry must be in the mask: a hidden directory is skipped when
      // the mask has hidden but not directory.
      if (need & ~mask) return true;
    }
    if (!is_label) {
      char fn[11];
      to_fcb(it.name, fn);
      if (!fcb_match(fp, fn)) return true;
    }
    return false;
  };
  items.erase(std::remove_if(items.begin(), items.end(), skip), items.end());
  std::vector<DirItem>& found = items;
  if (found.empty()) return kErrNoMoreFiles;
  // Must come before fill_record(), which puts the high bytes of the size in here.
  std::memset(rec.reserved, 0, sizeof rec.reserved);
  fill_record(found[0], rec);
  rec.reserved[0] = kFindMagic;
  // Counted from 1 as DOS does, so C: is 3.
  rec.reserved[1] = static_cast<uint8_t>(d_index + 1);
  if (found.size() == 1) {
    // A single match takes no place among the kept searches, so it cannot push out another one.
    put32(rec.reserved + 2, 0);  // nothing more to find
    return kOk;
  }
  Search& s = impl_->new_search();
  s.items = std::move(found);
  put32(rec.reserved + 2, s.id);
  // Item 0 has just been returned, so the next call starts at 1.
  put32(rec.reserved + 6, 1);
  return kOk;
}

// Works from the caller's record alone: the id finds the kept matches and the position says which
// comes next. A record that find_first() did not mark ends the search at once.
int Machine::find_next(FindRecord& rec) {
  if (rec.reserved[0] != kFindMagic) return kErrNoMoreFiles;
  uint32_t id = get32(rec.reserved + 2);
  uint32_t pos = get32(rec.reserved + 6);
  if (id == 0) return kErrNoMoreFiles;
  Search* s = impl_->find_search(id);
  // The search may have been pushed out by newer ones. Clearing the id makes later calls with this
  // record stop early.
  if (!s || pos >= s->items.size()) {
    if (s) impl_->drop_search(id);
    put32(rec.reserved + 2, 0);
    return kErrNoMoreFiles;
  }
  // Keeps a search in progress from being the least recently used when a place is needed.
  s->used = ++impl_->clock;
  fill_record(s->items[pos], rec);
  ++pos;
  put32(rec.reserved + 6, pos);
  // The matches are freed along with the last one returned, without waiting for a further call.
  // `s` must not be used after this.
  if (pos >= s->items.size()) {
    impl_->drop_search(id);
    put32(rec.reserved + 2, 0);
  }
  return kOk;
}

// Drive number 0 means the current drive and 1 means A:, so the index is one less.
int Machine::disk_free(int drive_number, DiskFree& out) {
  int i = drive_number == 0 ? current_drive_ : drive_number - 1;
  Drive* d = i == impl_->temp_index ? nullptr : impl_->at(i);
  if (!d) return kErrInvalidDrive;
  return d->disk_free(out);
}

int Machine::current_dir(int drive_number, std::string& out) {
  int i = drive_number == 0 ? current_drive_ : drive_number - 1;
  if (!impl_->at(i) || i == impl_->temp_index) return kErrInvalidDrive;
  const std::string& c = impl_->cur[i];
  // Given without the leading backslash, as DOS does: \DOS\BIN is "DOS\BIN" and the root is empty.
  out = c.size() > 1 ? c.substr(1) : std::string();
  return kOk;
}

void Machine::set_current_drive(int index) {
  // A letter without a drive is ignored and the current drive stays.
  if (impl_->at(index) && index != impl_->temp_index) current_drive_ = index;
}

void Machine::flush_all() {
  for (auto& d : impl_->drives)
    if (d) d->flush();
}

std::string Machine::host_path(const std::string& path) {
  int di = 0;
  std::string inside;
  if (resolve(path, di, inside)) return {};
  Drive* d = impl_->at(di);
  return d ? d->host_path(inside) : std::string();
}

uint64_t Machine::max_file_size(const std::string& path) const {
  int di = 0;
  std::string inside;
  // A path that does not resolve gets the plain DOS limit, not an error.
  if (resolve(path, di, inside)) return kMaxDosFileSize;
  Drive* d = impl_->at(di);
  return d ? d->max_file_size() : kMaxDosFileSize;
}

// Settles on a folder once and keeps it for the life of the machine. An empty result means none
// could be made, and the next call tries again.
const std::string& Machine::temp_dir() {
  if (!impl_->temp_dir.empty()) return impl_->temp_dir;
  uid_t uid = getuid();
  std::string base;
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) {
    struct stat st {};
    // The runtime folder is used only if it is a directory that belongs to this user; otherwise
    // TMPDIR or /tmp serves.
    if (::stat(x, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid) base = x;
  }
  if (base.empty()) {
    const char* t = std::getenv("TMPDIR");
    base = t && *t ? t : "/tmp";
  }
  std::string dir = base + "/kestrelvane-" + std::to_string(uid);
  // The result is not needed: the folder may be there from an earlier run, and the lstat below
  // decides whether it will do. lstat is used so that a link of that name is not accepted.
  mkdir(dir.c_str(), 0700);
  struct stat st {};
  bool ok = lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
  // A folder of ours that others may enter is closed to them before use.
  if (ok && (st.st_mode & 077)) ok = chmod(dir.c_str(), 0700) == 0;
  if (!ok) {
    // Someone else holds the name: a fresh folder of our own instead.
    std::string tmpl = base + "/kestrelvane-XXXXXX";
    if (char* r = mkdtemp(tmpl.data())) dir = r;
    else dir.clear();
  }
  impl_->temp_dir = dir;
  return impl_->temp_dir;
}

// Creates the file empty and closes it again, so the name is taken when the caller opens it by its
// path.
int Machine::make_temp_file(std::string& dos_path) {
  if (!impl_->temp_drive) {
    const std::string& dir = temp_dir();
    if (dir.empty()) return kErrPathNotFound;
    HostDriveOptions opt;
    opt.file_mode = 0600;
    opt.dir_mode = 0700;
    std::string why;
    // Made at the first request, so a machine that needs no temporary files has no hidden drive or
    // letter.
    impl_->temp_drive = make_host_drive(dir, opt, why);
    if (!impl_->temp_drive) return kErrPathNotFound;
    impl_->choose_temp_letter();
  }
  if (impl_->temp_index < 0) return kErrPathNotFound;
  // Zero means not started yet. Process id and time give different runs different starting points,
  // so they seldom try the same names.
  if (impl_->temp_counter == 0)
    impl_->temp_counter = static_cast<unsigned>(getpid() ^ time(nullptr)) & 0xFFFF;
  // Enough tries for each of the 65536 four-digit names to come up once.
  for (int tries = 0; tries < 0x10000; ++tries) {
    unsigned n = impl_->temp_counter++ & 0xFFFF;
    char name[16];
    std::snprintf(name, sizeof name, "KV_%04X.TMP", n);
    int fh = -1;
    // Created as new only, so an existing file is not taken over; when the name is refused the
    // next number is tried.
    int r = impl_->temp_drive->create(std::string("\\") + name, 0, true, fh);
    if (r == kErrFileExists || r == kErrAccessDenied) continue;
    if (r) return r;
    impl_->temp_drive->close(fh);
    dos_path = std::string(1, static_cast<char>('A' + impl_->temp_index)) + ":\\" + name;
    return kOk;
  }
  return kErrCannotMake;
}

}  // namespace kv::dos

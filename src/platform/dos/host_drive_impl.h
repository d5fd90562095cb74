// The host directory drive behind make_host_drive (host_drive.h), shared by its own files
// only: host_drive.cpp (the drive as a whole), host_drive_files.cpp (open files),
// host_drive_lookup.cpp (DOS paths to host entries), host_drive_attrs.cpp (DOS attributes),
// host_drive_entries.cpp (making, removing and moving entries), host_drive_listing.cpp
// (directory listings).
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/dos/host_dir_handles.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/host_names.h"

namespace kv::dos::host_detail {

// Host files of 4 GiB and more are handled whole, up to what the records carry.
constexpr uint64_t kMaxSize = kMaxHostFileSize;
// Sources from this size on are copied with their holes kept.
constexpr uint64_t kHoleCheckMin = 1u << 20;

int map_errno(int e, int fallback = kErrAccessDenied);

// The components of a DOS path ("\A\B" gives A, B).
std::vector<std::string> split_dos(const std::string& p);

// The DOS bits kept in user.DOSATTRIB, as the text "0x.." (the form Samba reads too; a
// Samba-written value starts with the same text).
// An entry the value is read from or written to: an open descriptor of it when there is
// one, else its path (a link itself, never what it points to).
struct XattrOf {
  int fd = -1;
  const std::string* path = nullptr;
};
inline XattrOf xattr_of(const std::string& path, int fd = -1) { return XattrOf{fd, &path}; }

// `err` learns the errno of a failed read (ENODATA: the entry carries no value).
bool read_xattr(XattrOf e, uint8_t& bits, int* err = nullptr);
// The same for the entry `name` in the directory of descriptor `dfd` (never followed when it
// is a link; an empty name: the directory of `dfd` itself), which spares the walk of the
// path from the top. `err` ENOSYS: the system has no such call.
bool read_xattr_at(int dfd, const char* name, uint8_t& bits, int* err);
// True when the value was written; a failed write leaves no value behind.
bool remove_xattr(XattrOf e);
bool write_xattr(XattrOf e, uint8_t bits, bool had);

// The process's umask, read without changing it (umask(2) can only set it).
mode_t process_umask();

struct DirCache {
  HostNameTable names;
  bool scanned = false;
  bool stale = false;        // changed here without its new time read: read again at the next look
  uint64_t checked_in = 0;   // the lookup scope of the last look at the directory
  uint64_t used = 0;         // when the table was last asked for (the drive's count)
  struct timespec mtim {};
  dev_t dev = 0;
  ino_t ino = 0;
};

struct OpenFile {
  int fd = -1;
  std::string host;
  bool wrote = false;
  bool time_set = false;
  uint16_t time = 0, date = 0;
  time_t stamp = 0;              // the host time of `time`/`date`
  uint64_t writes_at_stamp = 0;  // the drive's write count when the time was set
  uint64_t size = 0;             // at the open
  bool read_only = false;        // opened for reading only: `size` is what must come
  bool at_start = true;          // no read, write, seek or copy yet: the position is 0
  // The handle's position, and where the descriptor's offset is: a seek only moves `pos`,
  // the offset follows at the next transfer (a seek that changes nothing costs nothing).
  uint64_t pos = 0, kpos = 0;
  bool nonblock = false;  // opened with O_NONBLOCK, still set
  // For a file this drive just made, or whose attributes were set on the handle: whether
  // it carries the attribute value, and which.
  bool xattr_known = false;
  bool xattr_had = false;
  uint8_t xattr_bits = 0;
  // The permission bits as this drive made or found them (when `mode_known`), for
  // attributes set on the open file.
  bool mode_known = false;
  mode_t mode = 0;
  // Attributes set on the open file: the close marks no archive bit over them.
  bool attr_set = false;
};

// Where a DOS path lands on the host.
struct Place {
  std::string dir;        // host directory holding the entry ("" for the root itself)
  std::string leaf_dos;   // DOS name of the entry
  std::string leaf_host;  // host name (bound, or the one a new entry would get)
  std::string path;       // dir + "/" + leaf_host (the root: the root)
  bool root = false;
  bool exists = false;
  struct stat st {};
  std::string dir_key;     // DOS path of `dir` below the root ("" for the root)
  bool dir_known = false;  // the identity of `dir` below, when it is not the drive's root
  dev_t dir_dev = 0;
  ino_t dir_ino = 0;
  // The entry for the *at calls: a descriptor of `dir` and the host name, or AT_FDCWD and
  // `path` (the root's entries, or when no descriptor could be had).
  int dfd = AT_FDCWD;
  std::string at;
  // For the calls that take a path only: one that goes through `dfd`.
  std::string via() const { return path_via(dfd, at, path); }
};

class HostDrive final : public Drive {
 public:
  HostDrive(std::string root, const HostDriveOptions& opt);
  ~HostDrive() override;

  DriveKind kind() const override { return DriveKind::Host; }

  // Listing (host_drive_listing.cpp).
  int list(const std::string& dir, std::vector<DirItem>& out) override;
  int stat(const std::string& path, DirItem& out) override;

  // Open files (host_drive_files.cpp).
  int open(const std::string& path, OpenMode mode, int& fh) override {
    return open_as(path, mode, kReadPlain, fh);
  }
  int open_read(const std::string& path, unsigned how, int& fh) override {
    return open_as(path, OpenMode::Read, how, fh);
  }
  int open_as(const std::string& path, OpenMode mode, unsigned how, int& fh);
  int create(const std::string& path, uint8_t attr, bool exclusive, int& fh) override;
  int read(int fh, void* buf, size_t n, size_t& got) override;
  int write(int fh, const void* buf, size_t n, size_t& put) override;
  int seek(int fh, int64_t off, Whence whence, uint64_t& pos) override;
  int close(int fh) override;
  int get_time(int fh, uint16_t& time, uint16_t& date) override;
  int set_time(int fh, uint16_t time, uint16_t date) override;

  // Attributes (host_drive_attrs.cpp).
  int get_attr(const std::string& path, uint8_t& attr) override;
  int set_attr(const std::string& path, uint8_t attr) override;
  int set_open_attr(int fh, uint8_t attr) override;

  // Entries (host_drive_entries.cpp).
  int remove(const std::string& path) override;
  int make_dir(const std::string& path) override;
  int remove_dir(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override {
    return move(from, to, false);
  }
  int replace(const std::string& from, const std::string& to) override {
    return move(from, to, true);
  }

  uint64_t max_file_size() const override { return kMaxSize; }

  int disk_free(DiskFree& out) override;
  int label(std::string& out) override;
  std::string host_path(const std::string& dos_path) override;

  bool busy() const override { return open_count_ > 0; }

  int read_link(const std::string& path, std::string& target, FileId* reached) override;
  int make_link(const std::string& path, const std::string& target, bool replace) override;

  int stretch(int fh, uint64_t at, uint64_t& hole, uint64_t& data) override;
  int copy_rest(int fh, Drive& dst, int dst_fh, uint64_t& copied) override {
    return copy_range(fh, dst, dst_fh, UINT64_MAX, copied);
  }
  int copy_part(int fh, Drive& dst, int dst_fh, uint64_t max, uint64_t& copied) override {
    return copy_range(fh, dst, dst_fh, max, copied);
  }

  void show_names(const void* holder, const std::string* dir) override;

 private:
  // ---- Open files (host_drive_files.cpp) ----

  // Up to `max` bytes from the position of `fh` into `dst_fh`, in the kernel. A large source
  // with holes (a sparse file) keeps them: a hole is passed over on both sides instead of
  // being copied as zeros, when nothing of the target lies beyond its position.
  int copy_range(int fh, Drive& dst, int dst_fh, uint64_t max, uint64_t& copied);

  // At `at` of `fd`: `hole` bytes of a hole first (0 when data start there), then `data`
  // bytes of data (0 at the end of the file). The descriptor's offset is left at `at`.
  // False when the file system cannot tell.
  static bool find_data(int fd, off_t at, uint64_t& hole, uint64_t& data);

  // A file opened only for reading that ends before the size it had at the open was cut
  // short by someone else: what came is not the whole file.
  bool ended_early(const OpenFile& f) const {
    return f.read_only && f.pos < f.size;
  }

  // The descriptor's offset brought to the handle's position.
  static bool sync_pos(OpenFile& f) {
    if (f.pos == f.kpos) return true;
    if (lseek(f.fd, static_cast<off_t>(f.pos), SEEK_SET) < 0) return false;
    f.kpos = f.pos;
    return true;
  }
  static void moved(OpenFile& f, uint64_t n) {
    f.pos += n;
    f.kpos = f.pos;
  }
  // A transfer on a regular file answered "try again": the descriptor still had O_NONBLOCK
  // from its open (some file systems heed it). True when it was taken off.
  static bool block(OpenFile& f);

  std::string root_;
  HostDriveOptions opt_;
  DirHandles handles_;
  mode_t new_file_mode_;  // of a file made here, after the umask
  std::unordered_map<std::string, DirCache> dirs_;
  std::vector<OpenFile> files_;
  int open_count_ = 0;
  uint64_t writes_ = 0;  // writes through any handle of this drive

  // A copy of many files sets the same few times over and over; the local-time conversion
  // looks at the zone file each time, so the last one is kept for a second.
  struct LastTime {
    uint16_t time = 0, date = 0;
    time_t t = -1;
    struct timespec when {};
  };
  LastTime last_time_;

  time_t host_time(uint16_t time, uint16_t date);

  // The attribute value of `host` may change by a path: open handles read it again.
  void forget_attr_state(const std::string& host);

  // The program itself cut `host` to `size`: its readers expect no more than that.
  void note_cut(const std::string& host, uint64_t size);

  OpenFile* file(int fh) {
    if (fh < 0 || static_cast<size_t>(fh) >= files_.size() || files_[fh].fd < 0) return nullptr;
    return &files_[fh];
  }

  int add_file(int fd, const std::string& host);

  // A regular file found by locate and not a link: its DOS path, host path and identity,
  // and the identity of its directory.
  struct LastPlain {
    std::string dos, host, dir, dir_key, leaf;
    dev_t dev = 0, dir_dev = 0;
    ino_t ino = 0, dir_ino = 0;
  };
  LastPlain last_plain_;

  // The host file `at` in the directory of `dfd` (see Place); `path` is its path.
  // `expect`: the file must be that one (else kErrInvalidFunction, nothing opened).
  // `how`: kReadFromMedium, kReadKeepAccessTime (drive.h).
  int open_fd(int dfd, const std::string& at, const std::string& path, int flags, int& fh,
              const LastPlain* expect = nullptr, unsigned how = kReadPlain);

  // ---- Name lookup (host_drive_lookup.cpp) ----

  void remember_plain(const std::string& dos, const Place& p);

  // The file's directory is still the one it was found in (not a link put in its place).
  // `dfd` learns a descriptor of it (AT_FDCWD for the root).
  bool plain_dir_holds(const LastPlain& lp, int& dfd);

  // The names of a host directory, read again when it changed since the last look (or
  // always with `force`).
  // `known`: the directory's stat data when the caller has just read them.
  // `listing`: receives the host names read (sorted); only with `force`.
  // `keep`: receives the directory read (with `force`), for looks at its entries.
  // `dir_fd`: a descriptor of `host_dir` (stays the caller's), -1 for none.
  // Inside a lookup scope a table checked earlier in the scope is taken as it is (`trusted`
  // says so for a table whose directory was reached by a way checked in the scope).
  int cache(const std::string& host_dir, bool force, DirCache*& out,
            const struct stat* known = nullptr, bool trusted = false,
            std::vector<std::string>* listing = nullptr, DIR** keep = nullptr, int dir_fd = -1);

  // Host name of a DOS name in a host directory; kErrFileNotFound when it has none.
  // `probe_exact` false: the caller makes the entry exclusively under the host name the
  // DOS name gives, so a host file of that very name needs no look here.
  // `trusted`: the listing read (or kept up to date) earlier in this lookup scope holds.
  // `dir_fd`: a descriptor of `host_dir`, or AT_FDCWD.
  int find_leaf(const std::string& host_dir, const std::string& dos, std::string& host,
                const struct stat* dir_st = nullptr, bool probe_exact = true,
                bool trusted = false, int dir_fd = AT_FDCWD);

  static std::string lower(const std::string& s);

  // Resolves a DOS path. With `for_new`, a missing last entry is not an error: the place
  // then holds the host name a new entry gets.
  // `exclusive`: for a new entry made with O_EXCL (see find_leaf).
  int locate(const std::string& dos_path, Place& p, bool for_new = false, bool exclusive = false);

  // Directories reached before, by their DOS path below the root: a path is resolved from
  // the host directories found last time instead of name by name from the root. An entry
  // holds while every directory on its way is still the same one (device and inode, and a
  // directory, not a link put in its place); renaming or removing a directory here drops
  // them all. The names the DOS components stand for never change while their host
  // entries stay, so only the entries themselves need looking at.
  struct KnownStep {
    std::string host;
    dev_t dev = 0;
    ino_t ino = 0;
  };
  // Inside a lookup scope, a way checked earlier in the same scope is taken as it is.
  struct KnownDir {
    std::vector<KnownStep> chain;
    uint64_t checked_in = 0;  // the lookup scope of the last check
  };
  std::unordered_map<std::string, KnownDir> places_;

  // `st` is filled unless `trusted` comes back true (then the way was not looked at again).
  // `last`, when given, learns the last step of the way (valid until places_ changes).
  bool reach_known_dir(const std::string& key, std::string& host, struct stat& st,
                       bool* trusted = nullptr, const KnownStep** last = nullptr);

  void remember_dir(const std::string& key, const std::vector<KnownStep>& chain);

  // A directory renamed through DOS keeps the names handed out inside it (and below it).
  void rekey(const std::string& from, const std::string& to);

  // The name tables of directories looked at, at most this many. Past it, the tables that
  // making again from the directory gives alike go first; then the ones used longest ago,
  // except those of directories on show (their names keep their meaning while a pane shows
  // them), down to three quarters of the limit.
  static constexpr size_t kDirTables = 256;
  void limit_dir_tables();

  // Host directories on show, by holder (a pane).
  std::unordered_map<const void*, std::string> shown_;
  uint64_t table_tick_ = 0;

  // After this drive made an entry under a new name.
  void note_new_name(const Place& p);

  // The directory's time after a change made here, so that the change needs no new read.
  // Inside a scope that checked the table it is not asked for: the first look after the
  // scope reads the directory again.
  void note_dir_time(const Place& p, DirCache& c);

  // After this drive removed an entry.
  void note_gone(const Place& p);

  // ---- DOS attributes (host_drive_attrs.cpp) ----

  static bool dot_name(const std::string& host_leaf) {
    return !host_leaf.empty() && host_leaf[0] == '.';
  }

  // Read-only of an entry: a file's lives in its permissions alone, so only a directory
  // needs its extended attribute read.
  bool read_only(const Place& p, const struct stat& st);

  // The attribute value of an entry (lstat data `st`). A file system that keeps no
  // extended attributes is asked once; a memo that still holds answers without asking.
  // `dfd` and `at`: the entry as the *at calls name it (see Place); where both are given
  // the value is read relative to the directory, else by `path`.
  bool dos_bits(const std::string& path, const struct stat& st, uint8_t& bits,
                HostNameTable::AttrMemo* memo = nullptr, int dfd = AT_FDCWD,
                const std::string* at = nullptr);

  // Devices whose file system answered that it keeps no user extended attributes.
  std::vector<dev_t> no_xattr_devs_;
  bool no_xattrs_on(dev_t dev) const;
  // The system reads an attribute value relative to a directory descriptor (until it
  // answers that it cannot).
  bool xattr_at_ = true;

  // DOS attributes of a host entry (lstat data).
  // `memo`: what was read of the entry before, taken while it still holds.
  // `dfd`, `at`: as for dos_bits.
  uint8_t attr_of(const std::string& path, const std::string& leaf, const struct stat& st,
                  HostNameTable::AttrMemo* memo = nullptr, int dfd = AT_FDCWD,
                  const std::string* at = nullptr);

  struct AttrState {
    bool known = false, had = false;
    uint8_t bits = 0;
  };

  // The permission bits `m` of a regular file with the read-only of `attr`.
  static mode_t mode_with(mode_t m, uint8_t attr);
  // Brings the attribute value of `target` to `keep` (`dflt`: no value), given what it
  // carries (`had`, `old`); nothing is written where it already holds `keep`.
  static AttrState put_bits(XattrOf target, uint8_t keep, uint8_t dflt, bool had, uint8_t old);
  // The same for a regular file whose permission bits go from `m` to `want` (through `fd`,
  // else `at` in `dfd`), in an order its owner may follow; 0, or the errno of a failed
  // permission change.
  static int put_file_bits(int fd, int dfd, const char* at, mode_t m, mode_t want, XattrOf target,
                           uint8_t keep, bool had, uint8_t old, AttrState& after);

  // `fresh`: the entry was just made here and carries no attribute value yet. `state`, when
  // given, learns what the entry carries afterwards.
  // `fd`: a descriptor of the file, -1 for none.
  int apply_attr(const Place& p, const struct stat& st, uint8_t attr, int fd, bool fresh = false,
                 AttrState* state = nullptr);

  // ---- Listing (host_drive_listing.cpp) ----

  // `path`: for the attribute value; `dfd` and `at`: for what a link shows (AT_FDCWD and
  // an empty `at`: `path`), and for the attribute value where `dfd` is a descriptor.
  void fill_item(const std::string& path, const std::string& dos, const struct stat& lst,
                 DirItem& it, HostNameTable::AttrMemo* memo = nullptr, int dfd = AT_FDCWD,
                 const std::string& at = std::string());

  // ---- Entries (host_drive_entries.cpp) ----

  int move(const std::string& from, const std::string& to, bool replacing);
};

}  // namespace kv::dos::host_detail

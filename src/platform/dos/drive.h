// One DOS drive as the machine sees it: the file services a drive letter offers, whatever
// stands behind it (a host directory, a FAT volume image, a floppy image).
//
// Paths handed to a drive are already resolved by the machine: ANSI text, absolute inside
// the drive, starting with '\', components upper-cased 8.3 names without "." or "..".
// Every operation returns 0 or a DOS error code (dos_errors.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos_errors.h"

namespace kv::dos {

// DOS attribute bits.
enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrLongName = 0x0F,
};

enum class DriveKind { Host, Image, Floppy };

// The largest file a drive keeps: a FAT entry's size is a 32-bit field; host files are
// carried with 48 bits (256 TiB) through the find record, the listing and the walk.
constexpr uint64_t kMaxDosFileSize = 0xFFFFFFFFull;
constexpr uint64_t kMaxHostFileSize = (uint64_t(1) << 48) - 1;

// Identity of a file for "same file / same directory" decisions: never the path text.
struct FileId {
  uint64_t dev = 0;
  uint64_t ino = 0;
  bool operator==(const FileId&) const = default;
};

// One directory entry as DOS reports it.
struct DirItem {
  std::string name;     // "NAME.EXT" (or "NAME"), ANSI, as DOS shows it; label: up to 11 chars
  uint8_t attr = 0;     // DOS bits
  uint16_t time = 0;    // packed: hour<<11 | minute<<5 | seconds/2
  uint16_t date = 0;    // packed: (year-1980)<<9 | month<<5 | day
  uint64_t size = 0;    // 64-bit inside; callers refuse what a 32-bit field cannot hold
  FileId id;            // device and inode (FAT: image identity + entry position)
  uint32_t first_cluster = 0;  // FAT volumes; 0 elsewhere
  bool link = false;    // a symbolic link (host directories): listed as a file, never entered
};

// DOS 36h / 1Ch figures.
struct DiskFree {
  uint16_t free_clusters = 0;
  uint16_t total_clusters = 0;
  uint16_t bytes_per_sector = 0;
  uint16_t sectors_per_cluster = 0;
  uint8_t media_id = 0xF8;
  // The unit a file takes room in on the medium, where it is larger than the cluster above
  // (a host file system's block when the DOS figures show smaller clusters); 0: the cluster.
  uint32_t block_bytes = 0;
};

enum class OpenMode { Read = 0, Write = 1, ReadWrite = 2 };

// How a file is read (Drive::open_read): bits.
enum : unsigned {
  kReadPlain = 0,
  // The data come from the medium itself, not from what a cache kept: checks that a file
  // can be read (host files: the page cache of the file is dropped first; images: the
  // driver's cached directory and FAT sectors are dropped, and the injected faults apply).
  kReadFromMedium = 1,
  // The file's access time stays as it was (searching and checking read many files the
  // person never opened). Where the system refuses it (a file of another owner) the read
  // goes on without it.
  kReadKeepAccessTime = 2,
};
enum class Whence { Set = 0, Cur = 1, End = 2 };

class FloppyDevice;  // BIOS track services of a floppy unit (platform/dos/floppy.h)

class Drive {
 public:
  virtual ~Drive() = default;
  virtual DriveKind kind() const = 0;

  // All entries of a directory in directory order: "." and ".." where the volume keeps
  // them, the volume label (attribute 0x08) in the root where there is one. Long-name
  // entries never appear.
  virtual int list(const std::string& dir, std::vector<DirItem>& out) = 0;
  // One entry by path. The root itself is reported as a directory named "\".
  virtual int stat(const std::string& path, DirItem& out) = 0;

  // Files. `fh` is the drive's own handle number.
  virtual int open(const std::string& path, OpenMode mode, int& fh) = 0;
  // Opens a file for reading in the way `how` asks (kReadFromMedium, kReadKeepAccessTime).
  // A drive that has nothing to do for a bit reads as open() does.
  virtual int open_read(const std::string& path, unsigned how, int& fh) {
    (void)how;
    return open(path, OpenMode::Read, fh);
  }
  // Creates or truncates (exclusive: fails with kErrFileExists when the name exists).
  virtual int create(const std::string& path, uint8_t attr, bool exclusive, int& fh) = 0;
  // Fewer than n bytes only at the end of the file. A bad sector, a chain that ends before
  // the entry's size, or a file cut short by someone else fails the read however far it
  // came (`got` then says how far).
  virtual int read(int fh, void* buf, size_t n, size_t& got) = 0;
  // A write of 0 bytes sets the file's size to the current position, as DOS does.
  virtual int write(int fh, const void* buf, size_t n, size_t& put) = 0;
  virtual int seek(int fh, int64_t off, Whence whence, uint64_t& pos) = 0;
  virtual int close(int fh) = 0;
  virtual int get_time(int fh, uint16_t& time, uint16_t& date) = 0;
  virtual int set_time(int fh, uint16_t time, uint16_t date) = 0;
  // Gives open file `fh` the DOS attributes it keeps after its close (read-only, hidden,
  // system, archive): as with a time set on the handle, they win over the archive mark of
  // the writes. kErrInvalidFunction where a drive sets attributes by path only (the caller
  // then sets them after the close).
  virtual int set_open_attr(int fh, uint8_t attr) {
    (void)fh;
    (void)attr;
    return kErrInvalidFunction;
  }

  // Entries by path.
  virtual int get_attr(const std::string& path, uint8_t& attr) = 0;
  virtual int set_attr(const std::string& path, uint8_t attr) = 0;
  virtual int remove(const std::string& path) = 0;
  virtual int make_dir(const std::string& path) = 0;
  virtual int remove_dir(const std::string& path) = 0;  // only an empty directory
  // Never replaces an existing name (kErrAccessDenied, as DOS).
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // Puts `from` in place of an existing `to` in one step (the program's own data files are
  // written to a temporary name and then put in place, so a failed write keeps the old file).
  virtual int replace(const std::string& from, const std::string& to) = 0;

  // The size no file of this drive can reach or pass, written or opened (kErrTooLarge).
  virtual uint64_t max_file_size() const { return kMaxDosFileSize; }

  virtual int disk_free(DiskFree& out) = 0;
  // Volume label: empty when there is none.
  virtual int label(std::string& out) = 0;

  // Absolute sector access (INT 25h / 26h). Drives without it answer kErrInvalidFunction,
  // the way DOS refuses a network drive.
  virtual bool has_sector_access() const { return false; }
  virtual uint32_t sector_count() const { return 0; }
  virtual int read_sectors(uint32_t lba, uint32_t count, void* buf) {
    (void)lba; (void)count; (void)buf;
    return kErrInvalidFunction;
  }
  virtual int write_sectors(uint32_t lba, uint32_t count, const void* buf) {
    (void)lba; (void)count; (void)buf;
    return kErrInvalidFunction;
  }
  // DOS buffer flush: write back dirty state and drop cached sectors. Cheap.
  virtual void flush() {}
  // A medium change (floppy swapped, track written or formatted): forget everything cached.
  virtual void media_changed() {}
  // Host path behind a DOS path, for host-directory drives (empty elsewhere).
  virtual std::string host_path(const std::string& dos_path) { (void)dos_path; return {}; }
  // The names of directory `dir` are on show for `holder` (a pane) until it shows another
  // one (`dir` null: none): meanwhile they keep meaning the same entries.
  virtual void show_names(const void* holder, const std::string* dir) {
    (void)holder;
    (void)dir;
  }
  // The BIOS unit behind a floppy drive letter, nullptr for other drives.
  virtual FloppyDevice* floppy() { return nullptr; }
  // True while a file handle of this drive is open.
  virtual bool busy() const { return false; }

  // The medium in the drive, for commands that keep data read from it: a number never seen
  // before whenever another disk goes in or the disk comes out; 0 where it cannot change.
  virtual uint64_t medium_generation() const { return 0; }
  // Holds on the medium of `generation`. While one is taken the disk changer refuses to
  // change the disk; when the medium changed all the same (underneath the changer), every
  // sector and track transfer is refused (kErrDiskChange, BIOS status 06h) until the holds
  // of the old medium are released, so data of one disk never lands on another.
  virtual void hold_medium(uint64_t generation) { (void)generation; }
  virtual void release_medium(uint64_t generation) { (void)generation; }
  virtual bool medium_held() const { return false; }
  // Moves the rest of open file `fh` (from its position to its end) into `dst_fh` of
  // drive `dst` without passing through the caller's buffer, where both sides allow it;
  // `copied` says how much moved, both positions are advanced by it. kErrInvalidFunction
  // when this pair of drives has no such path (the caller then copies through a buffer);
  // any other failure leaves the caller to go on with its buffer from where this stopped.
  virtual int copy_rest(int fh, Drive& dst, int dst_fh, uint64_t& copied) {
    (void)fh; (void)dst; (void)dst_fh;
    copied = 0;
    return kErrInvalidFunction;
  }
  // The same as copy_rest for at most `max` bytes (a copy that polls for cancel between
  // pieces). 0 with `copied` < `max` means the end of `fh` was reached; a file cut below
  // the size it had at the open fails with kErrReadFault, as read does.
  virtual int copy_part(int fh, Drive& dst, int dst_fh, uint64_t max, uint64_t& copied) {
    (void)fh; (void)dst; (void)dst_fh; (void)max;
    copied = 0;
    return kErrInvalidFunction;
  }
  // What open file `fh` holds from `at` on: `hole` bytes that read as zeros without being
  // stored (a hole of a sparse file), then `data` bytes stored; both 0 at the end of the
  // file. The file's position stays. A drive that keeps no holes answers data to the end.
  virtual int stretch(int fh, uint64_t at, uint64_t& hole, uint64_t& data) {
    (void)fh; (void)at;
    hole = 0;
    data = UINT64_MAX;
    return kOk;
  }
  // Symbolic links, where the medium has them (host directories). 0 when the entry is a
  // link: its own text (host bytes, never converted) in `target` and, if asked, the
  // identity of what it leads to in `reached` ({0, 0} when it leads nowhere).
  // kErrInvalidFunction when the entry is no link or the drive keeps none.
  virtual int read_link(const std::string& path, std::string& target, FileId* reached) {
    (void)path; (void)target; (void)reached;
    return kErrInvalidFunction;
  }
  // Makes `path` a link with the text `target`. An existing name is refused
  // (kErrAccessDenied) unless `replace` is set; then an existing file (never a directory
  // or a read-only file) gives way to the new link in one step. kErrInvalidFunction where
  // the medium keeps no links.
  virtual int make_link(const std::string& path, const std::string& target, bool replace) {
    (void)path; (void)target; (void)replace;
    return kErrInvalidFunction;
  }
};

}  // namespace kv::dos

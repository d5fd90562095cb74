// The DOS machine: drive letters mapped to media by the machine file, DOS's own current
// drive and directories, the program's file handles and the find-first/next state. This is
// the "INT 21h" the file-system service layer calls; nothing above it reaches a Drive.
#pragma once
#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/drive.h"

namespace kv::dos {

// The 43-byte DOS find data area.
#pragma pack(push, 1)
struct FindRecord {
  uint8_t reserved[21];  // search state, kept between find first and find next; bytes 10
                         // and 11 hold bits 32-47 of the size (find_size)
  uint8_t attr;
  uint16_t time;
  uint16_t date;
  uint32_t size;         // bits 0-31 of the size
  char name[13];
};
#pragma pack(pop)
static_assert(sizeof(FindRecord) == 43, "DOS find record layout");

// Where the find record keeps the upper bits of a size of 4 GiB or more (a host file).
constexpr size_t kFindSizeHigh = 10;

// The whole size of a found entry.
inline uint64_t find_size(const FindRecord& r) {
  uint64_t high = uint64_t(r.reserved[kFindSizeHigh]) | uint64_t(r.reserved[kFindSizeHigh + 1]) << 8;
  return high << 32 | r.size;
}

// What the machine file says of one letter.
struct DriveSpec {
  char letter = 0;
  std::string kind;    // "dir", "image", "floppy"
  std::string target;  // host path (for floppy: image path, may be empty = no disk)
  std::string floppy_type;  // floppy drive kind: "360", "1200", "720", "1440" (default 1440)
  bool read_only = false;
};

class Machine {
 public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The one machine the platform runs (set by main or by a test).
  static Machine* current();
  static void set_current(Machine* m);

  // Reads <dir>/machine.ini ([drives] A=floppy:..., C=dir:...). 0, or a readable reason
  // in `why`. Relative host paths are taken relative to the machine folder.
  int load(const std::string& machine_dir, std::string& why);
  // Adds or replaces one drive (tests, the disk changer). A desc of kind "alias" with a
  // target letter ("B=alias:A") makes the letter a second name of that drive. A drive
  // whose medium a command holds is not replaced (kErrDiskChange).
  int mount(const DriveSpec& desc, std::string& why);
  // Adds or replaces one drive made by the caller (the disk changer, tests).
  void mount_drive(const DriveSpec& desc, std::unique_ptr<Drive> drive);
  void unmount(char letter);
  const std::string& folder() const { return folder_; }
  const DriveSpec* drive_spec(char letter) const;

  Drive* drive(int index);             // 0 = A:, nullptr when absent (an alias letter
                                       // gives the drive it stands for)
  bool is_alias(int index) const;      // the letter is only another name of a drive
  FloppyDevice* floppy(int index);     // BIOS unit of A: / B:, nullptr otherwise

  // Path resolution, as DOS: drive letter (or the current drive), the drive's current
  // directory for relative paths, "." and "..", upper-casing, 8.3 checks.
  // 0 with the drive index and the absolute path inside the drive, else a DOS error.
  int resolve(const std::string& path, int& drive, std::string& inside) const;
  // The directory `path` is on show for `holder` (empty: nothing), on its drive; the
  // other drives learn that it shows none of theirs.
  void show_names(const void* holder, const std::string& path);

  // INT 21h services, on full or relative DOS paths. Handles are the machine's own
  // (5 and up), never a drive's.
  int open(const std::string& path, OpenMode mode, int& handle);
  // Opens for reading the way `how` asks (drive.h: kReadFromMedium, kReadKeepAccessTime).
  int open_read(const std::string& path, unsigned how, int& handle);
  int create(const std::string& path, uint8_t attr, int& handle);
  int create_new(const std::string& path, uint8_t attr, int& handle);  // exclusive
  int read(int handle, void* buf, size_t n, size_t& got);
  int write(int handle, const void* buf, size_t n, size_t& put);
  int seek(int handle, int64_t off, Whence whence, uint64_t& pos);
  int close(int handle);
  // Holes and data of an open file from `at` on (Drive::stretch).
  int stretch(int handle, uint64_t at, uint64_t& hole, uint64_t& data);
  // The rest of file `in` (from its position) appended into `out` in one go where the two
  // drives can do it without a buffer (Drive::copy_rest); kErrInvalidFunction otherwise.
  int copy_rest(int in, int out, uint64_t& copied);
  // The same for at most `max` bytes (Drive::copy_part).
  int copy_part(int in, int out, uint64_t max, uint64_t& copied);
  int get_file_time(int handle, uint16_t& time, uint16_t& date);
  int set_file_time(int handle, uint16_t time, uint16_t date);
  // The attributes an open file keeps after its close (Drive::set_open_attr).
  int set_open_attr(int handle, uint8_t attr);
  int get_attr(const std::string& path, uint8_t& attr);
  int set_attr(const std::string& path, uint8_t attr);
  int remove(const std::string& path);
  int make_dir(const std::string& path);
  int remove_dir(const std::string& path);
  int change_dir(const std::string& path);
  int rename(const std::string& from, const std::string& to);
  int replace(const std::string& from, const std::string& to);  // same drive only
  int stat(const std::string& path, DirItem& out);
  // DOS find first / next with DOS's pattern and attribute-mask rules.
  int find_first(const std::string& pattern, uint8_t mask, FindRecord& rec);
  int find_next(FindRecord& rec);
  int disk_free(int drive_number, DiskFree& out);  // 0 = current, 1 = A:
  int current_dir(int drive_number, std::string& out);  // without drive and leading '\'
  int current_drive() const { return current_drive_; }  // 0 = A:
  void set_current_drive(int index);
  // Flush every drive's buffers (DOS 0Dh).
  void flush_all();
  // Host path behind a DOS path on a host-directory drive, else empty.
  std::string host_path(const std::string& path);
  // The size no file of the drive of `path` can reach (Drive::max_file_size).
  uint64_t max_file_size(const std::string& path) const;

  // Identity (device, inode) of an entry.
  int identity(const std::string& path, FileId& out);
  // Symbolic links (Drive::read_link / make_link) on full or relative DOS paths.
  int read_link(const std::string& path, std::string& target, FileId* reached = nullptr);
  // Makes `to` a new link with the same text as the link `from` (any two drives);
  // kErrInvalidFunction when `from` is no link or the drive of `to` keeps no links.
  int copy_link(const std::string& from, const std::string& to, bool replace);

  // The private per-user folder of temporary files (mode 0700).
  const std::string& temp_dir();
  // Creates a new empty temporary file "KV_xxxx.TMP" (exclusively, mode 0600) in the
  // private folder and gives the DOS path every call above accepts: the folder is reached
  // through a drive letter no machine line uses, which drive() and listings never show.
  int make_temp_file(std::string& dos_path);

 private:
  // Opens or creates through the drive of `path` and hands out a machine handle.
  int new_handle(const std::string& path,
                 const std::function<int(Drive&, const std::string&, int&)>& make, int& handle);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string folder_;
  int current_drive_ = 2;
};

}  // namespace kv::dos

// The file-system service layer: every file, directory and drive access of the system.
// Result conventions: a handle or -1; 0 or -1; 0 or a message number (see each function).
#pragma once
#include <cstdint>
#include <string>

#include "platform/dos/machine.h"

namespace kv {

using kv::dos::FindRecord;

// Which drives exist and which are floppies of which kind.
struct DriveTable {
  uint8_t drive_flags[26];    // bit 0 exists, bit 1 no change-line
  uint16_t floppy_kind[26];   // 0 none, 1 5.25 DD, 2 5.25 HD, 3 3.5 DD, 4 3.5 HD, 5 alias
};

// Per drive, the directory last shown in a pane: empty, or "\" followed by the path.
struct DriveCurrentDirs {
  char dir[26][131];
};

struct NowFields {
  uint16_t day, month, year, hour, minute, second2;  // year - 1980, seconds / 2
};

struct DiskSpace {
  uint16_t free_clusters, total_clusters, bytes_per_sector, sectors_per_cluster;
};

struct LineReader {
  bool opened = false;
  int handle = -1;
  int count = 0;      // bytes in the buffer
  int pos = 0;        // read position in the buffer
  bool eof = false;   // end of file reached on the last refill
  const char* path = nullptr;
  char* buffer = nullptr;  // 1024 bytes, the caller's
};

#pragma pack(push, 1)
struct FileSelectRecord {
  uint16_t mode;        // always 1
  uint16_t flags;       // 3 save-as, 0 otherwise
  char caption[40];
  char button[20];
  char directory[128];  // in: start directory, out: chosen directory
  char filter[14];      // "*.*"
  char file[14];        // in: empty, out: chosen name
};
#pragma pack(pop)
static_assert(sizeof(FileSelectRecord) == 220, "file selection record layout");

extern DriveTable g_drives;
extern DriveCurrentDirs g_current_dirs;

constexpr int kCopyBufferSize = 61440;
constexpr int kLineBufferSize = 1024;

int fs_open_read(const char* path);
// Opens for reading the way a check or a search reads (bits of platform/dos/drive.h):
// kv::dos::kReadFromMedium for reads that must reach the medium (verify: a failure of the
// disk shows, not what a cache kept), kv::dos::kReadKeepAccessTime for reads that leave
// the file's access time alone (search, checksums). A handle, or -1.
int fs_open_read_with(const char* path, unsigned how);
int fs_open_rw(const char* path);
int fs_create(const char* path);
// Exclusive create (fails when the name exists); used for new files that must not replace.
int fs_create_new(const char* path);
// Creates or truncates, as fs_create, with the DOS attributes the file starts with.
int fs_create_with(const char* path, uint8_t attr);
// The same with the DOS attributes the new file starts with (a handle, or -1).
int fs_create_new_with(const char* path, uint8_t attr);
int fs_seek(int handle, uint32_t offset);
// The same for offsets past 4 GiB (host files are handled whole).
int fs_seek64(int handle, uint64_t offset);
long fs_read(int handle, void* buf, unsigned n);
long fs_write(int handle, const void* buf, unsigned n);
long long fs_read_huge(int handle, void* buf, uint64_t n);
long long fs_write_huge(int handle, const void* buf, uint64_t n);
int fs_close(int handle);
int fs_write_line(int handle, const char* text);
int fs_set_file_time(int handle, uint16_t time, uint16_t date);
int fs_rename(const char* from, const char* to);           // 0 or 2021
// Puts a freshly written file in place of an existing one (same drive); 0 or 2021.
int fs_replace(const char* from, const char* to);
int fs_set_attributes(const char* path, uint8_t attr);     // 0 or 2013
// The attributes an open file keeps after its close, set on the handle: 0, 2013, or 1 when
// its drive sets attributes by path only (fs_set_attributes after the close).
int fs_set_open_attributes(int handle, uint8_t attr);
int fs_get_attributes(const char* path, uint8_t* attr);    // 0 or -1
int fs_delete(const char* path);                           // 0 or 2015
int fs_delete_forced(const char* path, bool clear);        // 0, 2013 or 2015
int fs_remove_dir(const char* path);                       // 0 or 2016
int fs_make_dir(const char* path);                         // 0 or -1
int fs_change_dir(const char* path);                       // 0 or -1
void fs_change_drive(int n);                               // 1 = A:
int fs_exists(const char* path);                           // 0 exists, -1 not
// Around one step of a command: inside, host drives trust the directories they have
// already checked during that step.
void fs_step_scope(bool open);
// The directory `path` is what `holder` (a pane) shows now (null: nothing): the names a
// host drive handed out in it keep their meaning while it is on show.
void fs_show_names(const void* holder, const char* path);
int fs_find_first(const char* pattern, uint8_t mask, FindRecord* rec);  // 0, 2, -1
int fs_find_next(FindRecord* rec);
int fs_volume_label(char letter, char* out);               // 0, or 1 on error
int fs_get_current_dir(int i);
void fs_now_fields(NowFields* out);
void fs_disk_space(int n, DiskSpace* out);
int fs_free_bytes(char letter, uint32_t* out);             // 0, or 1 invalid drive
// fs_free_bytes, and the unit a file takes room in there (the cluster, or the medium's own
// block when that is larger): 0, or 1 invalid drive.
int fs_free_room(char letter, uint32_t* free_bytes, uint32_t* unit);
int fs_copy_file(bool keep_target, const char* src, const char* dst, uint64_t* size_out);
int fs_copy_file_wait(bool keep_target, const char* src, const char* dst, uint64_t* size_out);
uint16_t fs_dos_version();                                 // AL major, AH minor
void scan_drives();
int any_floppy();
const char* program_file(const char* name);
const char* windows_file(const char* name);
// Creates a new unique temporary file ("KV_" prefix, in the private per-user folder, made
// exclusively with mode 0600) and writes into buf (at least 260 bytes) a path that every
// fs_ call accepts (the machine reaches that folder through an internal drive that no
// listing or drive scan shows); 0, or -1.
int make_temp_name(char* buf);
int read_line(LineReader* reader, char* buf, int max);
int file_select(FileSelectRecord* rec, void* owner);

// 0 when a file of `size` bytes can be made at `path` (its drive keeps such sizes: a FAT
// volume stops below 4 GiB); else -1 with fs_last_error kErrTooLarge, which
// fs_failure_text shows as kMsgFileTooLarge. Checked before anything is written.
int fs_size_fits(const char* path, uint64_t size);

// Identity of an entry (device and inode), for same-file and same-directory checks.
int fs_identity(const char* path, kv::dos::FileId* out);
// 1 when both paths exist and name the same file or directory: the same device and inode,
// also when one of them is a symbolic link leading to the other; 0 otherwise.
int fs_same_file(const char* a, const char* b);
// Moves up to `max` bytes from the position of `in` to `out` without the caller's buffer,
// where the two drives allow it (both positions advance by *moved). 0 (fewer than `max`
// bytes moved: the end of `in`); 1 when these drives have no such path (nothing moved);
// -1 on failure (*moved says how much went before it).
int fs_copy_part(int in, int out, uint64_t max, uint64_t* moved);
// What an open file holds from `at` on: *hole bytes that read as zeros without being stored
// (a hole of a sparse host file), then *data stored bytes (UINT64_MAX: to the end, or the
// drive cannot tell). 0, or -1. The position stays.
int fs_stretch(int handle, uint64_t at, uint64_t* hole, uint64_t* data);

// The holes ahead of a file read from start to end, asked once for each stretch of data.
struct HoleFinder {
  int handle = -1;
  uint64_t data_until = 0;  // up to here data are known to lie
  // Bytes of hole at `at` (0 where data lie, and on any failure: the bytes are then read).
  uint64_t hole_at(uint64_t at);
};

// 1 when the entry is a symbolic link (copied and deleted as a link, never followed into).
int fs_is_link(const char* path);
// Makes `dst` a link with the text of the link `src`; with `replace` an existing file
// `dst` gives way in one step (it is never truncated first). 0; 1 when `src` is no link
// or the drive of `dst` keeps no links (the caller copies the contents instead); -1 on
// failure (fs_last_error tells why).
int fs_copy_link(const char* src, const char* dst, bool replace);

// The installation directory (the "kv2dir" key of kstvane.ini, set by start-up) and the
// Windows directory ("C:\WINDOWS" until set), as program_file / windows_file use them.
void set_install_dir(const char* dir);
void set_windows_dir(const char* dir);

// The file-selection component: the program registers it; without one, file_select shows
// 2114 and returns -1.
using FileSelectFn = int (*)(FileSelectRecord*, void*);
void set_file_select(FileSelectFn fn);

// Closes the file of a line reader (if open) and marks it closed.
void read_line_close(LineReader* reader);

// Message for a file of 4 GiB or more where a 32-bit size must hold it (a FAT volume, the
// records of an archive).
constexpr int kMsgFileTooLarge = 4000;
// Message for a name that the target drive cannot store as it stands (a character of the
// name has no form in the drive's code page).
constexpr int kMsgNameNotInCodePage = 4001;
// DOS error code of the last failing fs_ call (0 after a success).
int fs_last_error();
// The message a caller shows for its own failure `fallback` (2017, 2018, 2022, ...):
// kMsgFileTooLarge when the last failure was a file too large for DOS, kMsgNameNotInCodePage
// for a name the drive cannot store, else `fallback`.
int fs_failure_text(int fallback);

}  // namespace kv

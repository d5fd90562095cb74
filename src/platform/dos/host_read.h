// How a host file is opened for the reads of checks and searches: past the page cache when
// the data must come from the disk, and without touching the file's access time.
#pragma once

namespace kv::dos {

// open(2) of `path` with `flags` (O_RDONLY and the like), and O_NOATIME when `how` holds
// kReadKeepAccessTime: the kernel grants that to the file's owner (and to privileged
// processes) only, so for others the file is opened without it. Sets `noatime` to whether
// the flag was kept (a later F_SETFL must carry it on). A descriptor, or -1 with errno.
int open_host_file(const char* path, int flags, unsigned how, bool& noatime);
// The same for `name` in the directory of descriptor `dfd` (openat(2); AT_FDCWD as well).
int open_host_file_at(int dfd, const char* name, int flags, unsigned how, bool& noatime);

// Writes back what the system holds of the file unwritten, then drops the file's pages
// from the page cache, so that the next reads come from the disk. Best effort: a file
// system that keeps its files in memory (tmpfs) has nothing to drop.
void drop_host_page_cache(int fd);

}  // namespace kv::dos

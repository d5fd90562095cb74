/*
 * Sets up a drive on a host directory and gives it its basic services: DOS codes for errno values,
 * the mode of new files, and disk figures that fit DOS fields. The factory checks the root and
 * trims it before the drive is built, and the constructor works out the masked file mode once, so
 * a later umask change is not noticed.
 */
#include "platform/dos/host_drive.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/dos/host_drive_impl.h"

namespace kv::dos {
namespace host_detail {

// An errno with no case here yields `fallback`, which lets a caller name its own kind of failure,
// such as a write fault.
int map_errno(int e, int fallback) {
  switch (e) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES: case EPERM: case EEXIST: case ENOTEMPTY: case EISDIR: case EBUSY:
    case ELOOP:
      return kErrAccessDenied;
    case EROFS: return kErrWriteProtect;
    case EMFILE: case ENFILE: return kErrTooManyOpen;
    case ENOSPC: case EDQUOT: return kErrDiskFull;
    case EXDEV: return kErrNotSameDevice;
    case EIO: return kErrGeneralFailure;
    case ENOMEM: return kErrNoMemory;
    default: return fallback;
  }
}

mode_t process_umask() {
  FILE* f = std::fopen("/proc/self/status", "re");
  mode_t m = 022;
  bool found = false;
  if (f) {
    char line[128];
    unsigned v = 0;
    while (!found && std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "Umask: %o", &v) == 1) found = true;
    std::fclose(f);
    if (found) m = static_cast<mode_t>(v);
  }
  if (!found) {
    // umask() can be read only by setting it, which briefly changes the mask for the whole
    // process; hence /proc is tried first.
    m = umask(022);
    umask(m);
  }
  return m & 0777;
}

// With file_mode 0666 and umask 022, new files get 0644.
HostDrive::HostDrive(std::string root, const HostDriveOptions& opt)
    : root_(std::move(root)), opt_(opt), new_file_mode_(opt.file_mode & 07777 & ~process_umask()) {}

HostDrive::~HostDrive() {
  for (auto& f : files_)
    if (f.fd >= 0) ::close(f.fd);
}

int HostDrive::disk_free(DiskFree& out) {
  struct statvfs vs {};
  if (statvfs(root_.c_str(), &vs) != 0) return kErrInvalidDrive;
  // statvfs counts blocks in f_frsize units; f_bsize stands in when that is zero.
  uint64_t frsize = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
  uint64_t total = static_cast<uint64_t>(vs.f_blocks) * frsize;
  uint64_t avail = static_cast<uint64_t>(vs.f_bavail) * frsize;
  // DOS figures: 512-byte sectors, at most 64 per cluster and 65535 clusters, so a big
  // host file system shows as DOS shows a big network drive (about 2 GB at most).
  out = DiskFree{};
  out.bytes_per_sector = 512;
  // For 1 GiB, 32 sectors per cluster would still give 65536 clusters, so this ends at 64 with
  // 32768 clusters.
  uint64_t spc = 1;
  while (spc < 64 && total / (512 * spc) > 65535) spc *= 2;
  uint64_t cl = 512 * spc;
  out.sectors_per_cluster = static_cast<uint16_t>(spc);
  out.total_clusters = static_cast<uint16_t>(std::min<uint64_t>(total / cl, 65535));
  out.free_clusters = static_cast<uint16_t>(
      std::min<uint64_t>(std::min<uint64_t>(avail / cl, 65535), out.total_clusters));
  out.media_id = 0xF8;
  // A file takes whole blocks of the host file system, which may be larger than these
  // clusters (a small file system shows 512-byte ones).
  const uint64_t block = std::max<uint64_t>(frsize, vs.f_bsize);
  // With 4096-byte blocks, 512-byte clusters set block_bytes to 4096, while 32 KB clusters leave
  // it at its default.
  if (block > cl && block <= UINT32_MAX) out.block_bytes = static_cast<uint32_t>(block);
  return kOk;
}

int HostDrive::label(std::string& out) {
  out.clear();
  return kOk;
}

}  // namespace host_detail

std::unique_ptr<Drive> make_host_drive(const std::string& root, const HostDriveOptions& opt,
                                       std::string& why) {
  struct stat st {};
  // stat follows links, so the root itself may be a link to a directory.
  if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = "not a directory: " + root;
    return nullptr;
  }
  std::string r = root;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return std::make_unique<host_detail::HostDrive>(r, opt);
}

}  // namespace kv::dos

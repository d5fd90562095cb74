// Making, removing, moving and linking entries.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/host_drive_impl.h"

namespace kv::dos::host_detail {

int HostDrive::remove(const std::string& path) {
  if (opt_.read_only) return kErrWriteProtect;
  Place p;
  int r = locate(path, p);
  if (r) return r;
  if (p.root || S_ISDIR(p.st.st_mode)) return kErrAccessDenied;
  if (read_only(p, p.st)) return kErrAccessDenied;
  if (unlinkat(p.dfd, p.at.c_str(), 0) != 0) return map_errno(errno);
  forget_attr_state(p.path);
  note_gone(p);
  return kOk;
}

int HostDrive::make_dir(const std::string& path) {
  if (opt_.read_only) return kErrWriteProtect;
  Place p;
  int r = locate(path, p, true);
  if (r) return r;
  if (p.root || p.exists) return kErrAccessDenied;
  if (mkdirat(p.dfd, p.at.c_str(), opt_.dir_mode) != 0) return map_errno(errno);
  note_new_name(p);
  return kOk;
}

int HostDrive::remove_dir(const std::string& path) {
  if (opt_.read_only) return kErrWriteProtect;
  Place p;
  int r = locate(path, p);
  if (r) return r == kErrFileNotFound ? kErrPathNotFound : r;
  if (p.root) return kErrAccessDenied;
  if (!S_ISDIR(p.st.st_mode)) return kErrPathNotFound;
  if (unlinkat(p.dfd, p.at.c_str(), AT_REMOVEDIR) != 0) return map_errno(errno);
  note_gone(p);
  dirs_.erase(p.path);
  handles_.drop(p.path);
  places_.clear();
  return kOk;
}

int HostDrive::move(const std::string& from, const std::string& to, bool replacing) {
  if (opt_.read_only) return kErrWriteProtect;
  Place a, b;
  int r = locate(from, a);
  if (r) return r;
  if (a.root) return kErrAccessDenied;
  r = locate(to, b, true);
  if (r) return r;
  if (b.root) return kErrAccessDenied;
  bool is_dir = S_ISDIR(a.st.st_mode);
  if (is_dir && (replacing || a.dir != b.dir)) return kErrAccessDenied;  // DOS moves no directory
  if (b.exists) {
    if (!replacing) return kErrAccessDenied;  // DOS rename never replaces
    if (S_ISDIR(b.st.st_mode)) return kErrAccessDenied;
    if (a.st.st_dev == b.st.st_dev && a.st.st_ino == b.st.st_ino) return kErrAccessDenied;
  }
  if (replacing) {
    // The new contents keep the replaced file's permission bits and group, so a private
    // file does not become readable by others through its replacement. Read-only is the
    // new entry's own attribute (as on a FAT drive): it decides the write bits.
    if (b.exists) {
      mode_t want = b.st.st_mode & 07777;
      if (S_ISREG(a.st.st_mode)) {
        if (!(a.st.st_mode & S_IWUSR))
          want &= ~static_cast<mode_t>(0222);
        else
          want |= S_IWUSR;
      }
      if (fchmodat(a.dfd, a.at.c_str(), want, 0) != 0) return map_errno(errno);
      if (fchownat(a.dfd, a.at.c_str(), static_cast<uid_t>(-1), b.st.st_gid, 0) != 0) {
        // Not every user may give a file another group; the permission bits still hold.
      }
    }
    if (renameat(a.dfd, a.at.c_str(), b.dfd, b.at.c_str()) != 0) return map_errno(errno);
  } else {
    if (renameat2(a.dfd, a.at.c_str(), b.dfd, b.at.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno != EINVAL && errno != ENOSYS) return map_errno(errno);
      struct stat st {};
      if (fstatat(b.dfd, b.at.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return kErrAccessDenied;
      if (renameat(a.dfd, a.at.c_str(), b.dfd, b.at.c_str()) != 0) return map_errno(errno);
    }
  }
  forget_attr_state(a.path);
  forget_attr_state(b.path);
  note_gone(a);
  if (is_dir) {
    rekey(a.path, b.path);
    handles_.drop(a.path);
    places_.clear();
  }
  note_new_name(b);
  return kOk;
}

int HostDrive::read_link(const std::string& path, std::string& target, FileId* reached) {
  Place p;
  int r = locate(path, p);
  if (r) return r;
  if (!p.root && S_ISREG(p.st.st_mode)) remember_plain(path, p);
  if (p.root || !S_ISLNK(p.st.st_mode)) return kErrInvalidFunction;
  std::vector<char> buf(static_cast<size_t>(p.st.st_size > 0 ? p.st.st_size : 255) + 1);
  for (;;) {
    ssize_t n = readlinkat(p.dfd, p.at.c_str(), buf.data(), buf.size());
    if (n < 0) return map_errno(errno);
    if (static_cast<size_t>(n) < buf.size()) {
      target.assign(buf.data(), static_cast<size_t>(n));
      break;
    }
    buf.resize(buf.size() * 2);  // the link changed meanwhile: read it whole
  }
  if (reached) {
    struct stat t {};
    *reached = fstatat(p.dfd, p.at.c_str(), &t, 0) == 0
                   ? FileId{static_cast<uint64_t>(t.st_dev), static_cast<uint64_t>(t.st_ino)}
                   : FileId{};
  }
  return kOk;
}

int HostDrive::make_link(const std::string& path, const std::string& target, bool replace) {
  if (opt_.read_only) return kErrWriteProtect;
  if (target.empty() || target.find('\0') != std::string::npos) return kErrAccessDenied;
  Place p;
  int r = locate(path, p, true);
  if (r) return r;
  if (p.root) return kErrAccessDenied;
  if (!p.exists) {
    if (symlinkat(target.c_str(), p.dfd, p.at.c_str()) != 0) return map_errno(errno);
    note_new_name(p);
    return kOk;
  }
  if (!replace || S_ISDIR(p.st.st_mode)) return kErrAccessDenied;
  if (read_only(p, p.st)) return kErrAccessDenied;
  // The new link is made under a fresh name beside the old entry and put in its place in
  // one rename, so the old entry stays until the new one exists.
  for (int attempt = 0; attempt < 64; ++attempt) {
    char tail[32];
    std::snprintf(tail, sizeof tail, ".kv_link_%06x", static_cast<unsigned>(std::rand()) & 0xFFFFFF);
    std::string tmp = p.dfd == AT_FDCWD ? p.dir + "/" + tail : std::string(tail);
    if (symlinkat(target.c_str(), p.dfd, tmp.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return map_errno(errno);
    }
    if (renameat(p.dfd, tmp.c_str(), p.dfd, p.at.c_str()) != 0) {
      int e = errno;
      unlinkat(p.dfd, tmp.c_str(), 0);
      return map_errno(e);
    }
    note_new_name(p);
    return kOk;
  }
  return kErrCannotMake;
}

}  // namespace kv::dos::host_detail

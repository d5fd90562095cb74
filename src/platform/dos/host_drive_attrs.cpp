// DOS attributes of host entries: read-only from the write permission, hidden from a
// leading dot, the rest from the user.DOSATTRIB extended attribute.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/host_drive_impl.h"

namespace kv::dos::host_detail {

namespace {

// The DOS bits of a value of `n` bytes in `buf` (which has room for one byte more).
bool parse_bits(char* buf, ssize_t n, uint8_t& bits) {
  if (n <= 2) return false;
  buf[n] = 0;
  if (buf[0] != '0' || (buf[1] != 'x' && buf[1] != 'X')) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(buf + 2, &end, 16);
  if (end == buf + 2) return false;
  bits = static_cast<uint8_t>(v & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive));
  return true;
}

// getxattrat(2), Linux 6.13 and later; C libraries have no wrapper for it yet. From 424 on
// system calls have the same number on every architecture but Alpha, less the base MIPS
// adds for its ABIs: there the bare number only answers ENOSYS, and the value is then read
// by the path.
#if defined(__NR_getxattrat)
constexpr long kSysGetxattrat = __NR_getxattrat;
#elif defined(__linux__) && !defined(__alpha__)
constexpr long kSysGetxattrat = 464;
#else
constexpr long kSysGetxattrat = -1;
#endif

struct XattrArgs {  // struct xattr_args of the kernel
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};

}  // namespace

bool read_xattr(XattrOf e, uint8_t& bits, int* err) {
  char buf[64];
  ssize_t n = e.fd >= 0 ? fgetxattr(e.fd, kDosAttribXattr, buf, sizeof buf - 1)
                        : lgetxattr(e.path->c_str(), kDosAttribXattr, buf, sizeof buf - 1);
  if (err) *err = n < 0 ? errno : 0;
  return parse_bits(buf, n, bits);
}

bool read_xattr_at(int dfd, const char* name, uint8_t& bits, int* err) {
  char buf[64];
  ssize_t n = -1;
  if (kSysGetxattrat < 0) {
    errno = ENOSYS;
  } else {
    XattrArgs args{reinterpret_cast<uintptr_t>(buf), sizeof buf - 1, 0};
    n = static_cast<ssize_t>(
        syscall(kSysGetxattrat, dfd, name, AT_SYMLINK_NOFOLLOW | AT_EMPTY_PATH, kDosAttribXattr,
                &args, sizeof args));
  }
  if (err) *err = n < 0 ? errno : 0;
  return parse_bits(buf, n, bits);
}

// True when the value was written; a failed write leaves no value behind.
bool remove_xattr(XattrOf e) {
  return (e.fd >= 0 ? fremovexattr(e.fd, kDosAttribXattr) : lremovexattr(e.path->c_str(), kDosAttribXattr)) == 0;
}

bool write_xattr(XattrOf e, uint8_t bits, bool had) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", bits);
  const size_t n = std::strlen(buf) + 1;
  if ((e.fd >= 0 ? fsetxattr(e.fd, kDosAttribXattr, buf, n, 0)
                 : lsetxattr(e.path->c_str(), kDosAttribXattr, buf, n, 0)) == 0)
    return true;
  if (had) remove_xattr(e);
  return false;
}

int HostDrive::get_attr(const std::string& path, uint8_t& attr) {
  Place p;
  int r = locate(path, p);
  if (r) return r;
  attr = p.root ? static_cast<uint8_t>(kAttrDirectory)
                : attr_of(p.via(), p.leaf_host, p.st, nullptr, p.dfd, &p.at);
  return kOk;
}

int HostDrive::set_attr(const std::string& path, uint8_t attr) {
  if (opt_.read_only) return kErrWriteProtect;
  Place p;
  int r = locate(path, p);
  if (r) return r;
  if (p.root) return kErrAccessDenied;
  forget_attr_state(p.path);
  return apply_attr(p, p.st, attr, -1);
}

bool HostDrive::read_only(const Place& p, const struct stat& st) {
  if (S_ISDIR(st.st_mode))
    return (attr_of(p.via(), p.leaf_host, st, nullptr, p.dfd, &p.at) & kAttrReadOnly) != 0;
  return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

bool HostDrive::dos_bits(const std::string& path, const struct stat& st, uint8_t& bits,
                         HostNameTable::AttrMemo* memo, int dfd, const std::string* at) {
  const int64_t ctime = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  if (memo && memo->ctime == ctime && memo->ino == static_cast<uint64_t>(st.st_ino)) {
    bits = memo->bits;
    return memo->have;
  }
  bool have = false;
  if (!no_xattrs_on(st.st_dev)) {
    int err = 0;
    bool answered = false;
    if (xattr_at_ && at && dfd != AT_FDCWD) {
      have = read_xattr_at(dfd, at->c_str(), bits, &err);
      // An answer about the entry itself is taken; any other (the call missing or refused,
      // the entry gone meanwhile) is asked again by the path.
      answered = err == 0 || err == ENODATA || err == ENOTSUP || err == ERANGE;
      if (err == ENOSYS || err == EPERM) xattr_at_ = false;
    }
    if (!answered) have = read_xattr(xattr_of(path), bits, &err);
    if (err == ENOTSUP) no_xattr_devs_.push_back(st.st_dev);
  }
  if (memo) {
    memo->ino = static_cast<uint64_t>(st.st_ino);
    memo->ctime = ctime;
    memo->have = have;
    memo->bits = have ? bits : 0;
  }
  return have;
}

bool HostDrive::no_xattrs_on(dev_t dev) const {
  return std::find(no_xattr_devs_.begin(), no_xattr_devs_.end(), dev) != no_xattr_devs_.end();
}

uint8_t HostDrive::attr_of(const std::string& path, const std::string& leaf, const struct stat& st,
                           HostNameTable::AttrMemo* memo, int dfd, const std::string* at) {
  uint8_t bits = 0;
  bool have = dos_bits(path, st, bits, memo, dfd, at);
  uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) {
    a = kAttrDirectory;
    if (have) a |= bits & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
  } else {
    a = have ? (bits & (kAttrHidden | kAttrSystem | kAttrArchive)) : kAttrArchive;
    if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) a |= kAttrReadOnly;
  }
  if (dot_name(leaf)) a |= kAttrHidden;
  return a;
}

int HostDrive::apply_attr(const Place& p, const struct stat& st, uint8_t attr, int fd, bool fresh,
                          AttrState* state) {
  const std::string path = p.via();
  const std::string& leaf = p.leaf_host;
  const XattrOf target = xattr_of(path, fd);
  attr &= kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
  bool dir = S_ISDIR(st.st_mode);
  // Read-only of a file lives in its permissions; the rest (and a directory's read-only)
  // in the extended attribute. A leading dot already makes an entry hidden.
  uint8_t keep = attr & (kAttrHidden | kAttrSystem | kAttrArchive);
  if (dir) keep |= attr & kAttrReadOnly;
  if (dot_name(leaf)) keep &= ~kAttrHidden;
  uint8_t dflt = dir ? 0 : kAttrArchive;
  uint8_t old = 0;
  bool had = !fresh && read_xattr(target, old);
  AttrState after;
  if (S_ISREG(st.st_mode)) {
    const mode_t m = st.st_mode & 07777;
    int e = put_file_bits(fd, p.dfd, p.at.c_str(), m, mode_with(m, attr), target, keep, had, old, after);
    if (e) return map_errno(e);
  } else {
    after = put_bits(target, keep, dflt, had, old);
  }
  if (state) *state = after;
  return kOk;
}

mode_t HostDrive::mode_with(mode_t m, uint8_t attr) {
  if (attr & kAttrReadOnly) return m & ~static_cast<mode_t>(0222);
  return m & S_IWUSR ? m : m | S_IWUSR;
}

int HostDrive::put_file_bits(int fd, int dfd, const char* at, mode_t m, mode_t want, XattrOf target,
                             uint8_t keep, bool had, uint8_t old, AttrState& after) {
  auto chmod_to = [&](mode_t to) { return fd >= 0 ? fchmod(fd, to) : fchmodat(dfd, at, to, 0); };
  // The kernel lets a user change the user attributes of a file he may write only: the
  // value is changed while the owner may write, and read-only comes after it.
  const bool value_changes = keep == kAttrArchive ? had : !had || old != keep;
  mode_t now = m;
  if (!(now & S_IWUSR) && (value_changes || (want & S_IWUSR))) {
    if (chmod_to(now | S_IWUSR) != 0) return errno;
    now |= S_IWUSR;
  }
  after = put_bits(target, keep, kAttrArchive, had, old);
  if (want != now && chmod_to(want) != 0) return errno;
  return 0;
}

HostDrive::AttrState HostDrive::put_bits(XattrOf target, uint8_t keep, uint8_t dflt, bool had, uint8_t old) {
  AttrState after;
  after.known = true;
  if (keep == dflt) {
    if (had) after.known = remove_xattr(target);
  } else if (!had || old != keep) {
    // Where the file system keeps no extended attributes the bits cannot be kept; DOS
    // programs do not depend on them, so this is not a failure.
    after.had = write_xattr(target, keep, had);
    after.bits = keep;
  } else {
    after.had = true;
    after.bits = old;
  }
  return after;
}

int HostDrive::set_open_attr(int fh, uint8_t attr) {
  OpenFile* f = file(fh);
  if (!f) return kErrInvalidHandle;
  if (opt_.read_only) return kErrWriteProtect;
  attr &= kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
  // Read-only in the permission bits, changed on the descriptor only when they differ; the
  // rest in the attribute value, from what the handle knows it carries.
  if (!f->mode_known) {
    struct stat st {};
    if (fstat(f->fd, &st) != 0 || !S_ISREG(st.st_mode)) return kErrAccessDenied;
    f->mode = st.st_mode & 07777;
    f->mode_known = true;
  }
  const std::string leaf = f->host.substr(f->host.rfind('/') + 1);
  uint8_t keep = attr & (kAttrHidden | kAttrSystem | kAttrArchive);
  if (dot_name(leaf)) keep &= ~kAttrHidden;
  const XattrOf self = xattr_of(f->host, f->fd);
  uint8_t old = f->xattr_bits;
  bool had = f->xattr_known ? f->xattr_had : read_xattr(self, old);
  AttrState after;
  const mode_t want = mode_with(f->mode, attr);
  if (int e = put_file_bits(f->fd, AT_FDCWD, nullptr, f->mode, want, self, keep, had, old, after)) {
    f->mode_known = f->xattr_known = false;
    return map_errno(e);
  }
  f->mode = want;
  f->xattr_known = after.known;
  f->xattr_had = after.had;
  f->xattr_bits = after.bits;
  f->attr_set = true;
  return kOk;
}

}  // namespace kv::dos::host_detail

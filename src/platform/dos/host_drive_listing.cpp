// Directory listings and single entries as DOS reports them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/dos/dos_names.h"
#include "platform/dos/host_drive_impl.h"

namespace kv::dos::host_detail {

int HostDrive::list(const std::string& dir, std::vector<DirItem>& out) {
  out.clear();
  Place p;
  int r = locate(dir, p);
  if (r) return r == kErrFileNotFound ? kErrPathNotFound : r;
  if (!p.root && !S_ISDIR(p.st.st_mode)) return kErrPathNotFound;
  DirCache* c = nullptr;
  std::vector<std::string> names;  // sorted
  DIR* d = nullptr;  // the directory read, kept for the looks at its entries
  // The listed directory is the one found (not a link put in its place since).
  const int self = p.root ? -1 : handles_.get(p.path, p.st.st_dev, p.st.st_ino);
  r = cache(p.path, true, c, p.root ? nullptr : &p.st, false, &names, &d, self);
  if (r) return r;
  if (!d) return kErrPathNotFound;
  const int dfd = dirfd(d);
  out.reserve(names.size() + 2);
  if (!p.root) {
    // The values of the two are read through the descriptors of the directories (an
    // empty name: the directory of the descriptor itself).
    const std::string self_name;
    DirItem dot;
    fill_item(p.path, ".", p.st, dot, nullptr, dfd, self_name);
    out.push_back(dot);
    struct stat pst {};
    if ((p.dfd != AT_FDCWD ? fstat(p.dfd, &pst) : lstat(p.dir.c_str(), &pst)) != 0) pst = p.st;
    DirItem dotdot;
    fill_item(p.dir, "..", pst, dotdot, nullptr, p.dfd, self_name);
    out.push_back(dotdot);
  }
  // The path of each entry is made in one buffer, so the names are not copied anew.
  std::string path = p.path + "/";
  const size_t dir_length = path.size();
  for (const std::string& h : names) {
    HostNameTable::AttrMemo* memo = nullptr;
    const std::string* dn = c->names.dos_of(h, memo);
    if (!dn) continue;
    struct stat st {};
    if (fstatat(dfd, h.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
    DirItem it;
    // The value is read relative to the directory read; where the system cannot, by the
    // path from the top: through /proc/self/fd it takes twice as long, and a link put on
    // the way since the look at the directory shows no more than another entry's bits.
    path.resize(dir_length);
    path += h;
    fill_item(path, *dn, st, it, memo, dfd, h);
    out.push_back(std::move(it));
  }
  closedir(d);
  return kOk;
}

int HostDrive::stat(const std::string& path, DirItem& out) {
  Place p;
  int r = locate(path, p);
  if (r) return r;
  if (p.root) {
    out = DirItem{};
    out.name.assign(1, '\\');
    out.attr = kAttrDirectory;
    to_dos_time(p.st.st_mtime, out.time, out.date);
    out.id = FileId{static_cast<uint64_t>(p.st.st_dev), static_cast<uint64_t>(p.st.st_ino)};
    return kOk;
  }
  if (!S_ISREG(p.st.st_mode) && !S_ISDIR(p.st.st_mode) && !S_ISLNK(p.st.st_mode))
    return kErrFileNotFound;
  fill_item(p.via(), p.leaf_dos, p.st, out, nullptr, p.dfd, p.at);
  return kOk;
}

void HostDrive::fill_item(const std::string& path, const std::string& dos, const struct stat& lst,
                          DirItem& it, HostNameTable::AttrMemo* memo, int dfd,
                          const std::string& at) {
  it = DirItem{};
  it.name = dos;
  it.id = FileId{static_cast<uint64_t>(lst.st_dev), static_cast<uint64_t>(lst.st_ino)};
  std::string leaf = path.substr(path.rfind('/') + 1);
  if (dos == "." || dos == "..") leaf = dos;
  it.attr = attr_of(path, dos == "." || dos == ".." ? std::string("x") : leaf, lst, memo, dfd,
                    dfd != AT_FDCWD ? &at : nullptr);
  time_t mt = lst.st_mtime;
  it.link = S_ISLNK(lst.st_mode);
  if (S_ISLNK(lst.st_mode)) {
    struct stat t {};
    if (fstatat(dfd, at.empty() ? path.c_str() : at.c_str(), &t, 0) == 0 && S_ISREG(t.st_mode)) {
      it.size = static_cast<uint64_t>(t.st_size);
      mt = t.st_mtime;
    }
  } else if (S_ISREG(lst.st_mode)) {
    it.size = static_cast<uint64_t>(lst.st_size);
  }
  to_dos_time(mt, it.time, it.date);
}

}  // namespace kv::dos::host_detail

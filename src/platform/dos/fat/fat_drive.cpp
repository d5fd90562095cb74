/*
 * Serves DOS file calls on a FAT12/FAT16 volume inside a disk image. A path is split, each part
 * becomes an 11-byte 8.3 name, and a walk over directory slots finds its entry; the result is a
 * copy of the entry plus its position, and that position identifies the file from then on. Handles
 * on the same entry share one node with its size, cluster list and times. File data moves directly
 * between the caller and the image, while FAT and directory sectors go through the volume object
 * and are committed at the end of each change. What a write changes in the directory entry waits
 * in the node until a handle is closed or the image goes away. The volume is mounted on demand, so
 * path services first go through ready() or writable().
 */
#include "platform/dos/fat/fat_drive.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/codepage.h"
#include "platform/dos/floppy.h"

namespace kv::dos {

namespace {

// File offset where the run of consecutive clusters that starts at chain index ci ends,
// stopping once it reaches `limit`: such a run moves in one transfer.
uint64_t cluster_run_end(const std::vector<uint32_t>& clusters, size_t ci, uint32_t bpc,
                         uint64_t limit) {
  // With 1024-byte clusters, the chain 5, 6, 9, ci 0 and limit 3000, the end moves from 1024 to
  // 2048 and stops there because 9 does not follow 6. The result may lie past the limit, since it
  // grows by whole clusters; callers cut it to what they still want.
  size_t cj = ci;
  uint64_t end = (ci + 1) * static_cast<uint64_t>(bpc);
  while (end < limit && cj + 1 < clusters.size() && clusters[cj + 1] == clusters[cj] + 1) {
    ++cj;
    end += bpc;
  }
  return end;
}

// Stands for the root directory where other directories use the position of their entry, as the
// root has no entry.
constexpr uint64_t kRootKey = 1;
// The size field of a directory entry has 32 bits.
constexpr uint64_t kMaxFile = 0xFFFFFFFFull;

// The long-name mark is a combination of attribute bits that includes the volume bit, so all six
// low bits are compared. Testing the volume bit alone would take long-name parts for labels.
bool is_lfn(const RawDirEntry& e) { return (e.attr & 0x3F) == kAttrLongName; }
// 0x00 marks a slot never used, 0xE5 a deleted entry.
bool is_free(const RawDirEntry& e) { return e.name[0] == 0x00 || e.name[0] == 0xE5; }
// Three bytes are enough to tell these entries apart, because an ordinary 8.3 name cannot begin
// with a dot.
bool is_dot(const RawDirEntry& e) {
  return e.name[0] == '.' && (e.name[1] == ' ' || (e.name[1] == '.' && e.name[2] == ' '));
}
// An entry that file lookups see: in use, not a long-name part, not the label.
bool is_file_entry(const RawDirEntry& e) {
  return !is_free(e) && !is_lfn(e) && !(e.attr & kAttrVolume);
}

// The checksum of a short name that the long-name slots of its entry carry (byte 13).
uint8_t short_name_sum(const uint8_t name[11]) {
  // Rotates the sum right by one bit, then adds the next byte, modulo 256. For a name starting
  // "AB" the sum is 0x41 after A; the rotation gives 0xA0, and adding 0x42 gives 0xE2.
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + name[i]);
  return sum;
}

// Control characters go first, which also keeps a 0 byte from strchr, where it would match the end
// of the string. Spaces, lower case and bytes from 0x80 up pass; the callers deal with case.
bool name_char_ok(unsigned char c) {
  if (c < 0x20) return false;
  return !std::strchr("\"*+,./:;<=>?[\\]|", c);
}

// Splits at the first dot, so a second dot lands in the extension and is refused there.
// "readme.txt" becomes "README  TXT" and "a." gives the same bytes as "a", while ".x" fails for
// its empty name. Too long a name is refused, not cut. Only a to z are folded to upper case.
bool to_83_oem(const std::string& oem, uint8_t out[11]) {
  std::memset(out, ' ', 11);
  size_t dot = oem.find('.');
  std::string name = oem.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : oem.substr(dot + 1);
  if (name.empty() || name.size() > 8 || ext.size() > 3) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (!name_char_ok(c) || (c == ' ' && i == 0)) return false;
    out[i] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  for (size_t i = 0; i < ext.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(ext[i]);
    if (!name_char_ok(c)) return false;
    out[8 + i] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  if (out[0] == 0xE5) out[0] = 0x05;  // a real leading 0xE5 is stored as 0x05
  return true;
}

// One path component (ANSI) as the 11 bytes of a directory entry: 0, `bad` for a name
// that is no 8.3 name, or kErrNameNotInCodePage for a character OEM lacks (never mapped to
// a look-alike: the lookup, the new entry and every report then name the same file).
int to_83(const std::string& ansi, uint8_t out[11], int bad) {
  std::string oem;
  if (!kv::cp::ansi_to_oem_exact(ansi, oem)) return kErrNameNotInCodePage;
  return to_83_oem(oem, out) ? 0 : bad;
}

// Only the stored side is folded, as `want` comes from to_83 in upper case. An entry another tool
// wrote in lower case is found this way. A leading 0xE5 is 0x05 on both sides.
bool same_name(const uint8_t* stored, const uint8_t* want) {
  for (int i = 0; i < 11; ++i) {
    uint8_t c = stored[i];
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
    if (c != want[i]) return false;
  }
  return true;
}

std::string trim(const uint8_t* p, size_t n) {
  while (n > 0 && p[n - 1] == ' ') --n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// A label uses all 11 bytes as one text, while a file name gets its dot back: "README  TXT" shows
// as README.TXT. The leading 0x05 has to become 0xE5 again before the code page conversion, or the
// wrong character would appear.
std::string shown_name(const RawDirEntry& e) {
  uint8_t raw[11];
  std::memcpy(raw, e.name, 11);
  if (raw[0] == 0x05) raw[0] = 0xE5;
  std::string s;
  if (e.attr & kAttrVolume) {
    s = trim(raw, 11);
  } else {
    s = trim(raw, 8);
    std::string ext = trim(raw + 8, 3);
    if (!ext.empty()) s += "." + ext;
  }
  return kv::cp::oem_to_ansi(s);
}

// "\A\B" gives A and B, and "\" gives no parts, which means the root. One trailing backslash is
// accepted, so "\A\" equals "\A"; an empty part in the middle, as in "\A\\B", is an error.
int split_path(const std::string& path, std::vector<std::string>& parts) {
  parts.clear();
  if (path.empty() || path[0] != '\\') return kErrPathNotFound;
  size_t i = 1;
  while (i < path.size()) {
    size_t j = path.find('\\', i);
    if (j == std::string::npos) j = path.size();
    if (j == i) return kErrPathNotFound;
    parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return 0;
}

// Cluster 0 means the root directory, as in the ".." entry of a first-level directory. In the
// entry of a named subdirectory it is damage, so callers that follow such an entry test for root
// afterwards.
DirRef dir_of(const RawDirEntry& e) {
  DirRef d;
  d.root = e.cluster == 0;
  d.cluster = e.cluster;
  return d;
}

// Calls visit(entry, position) for the slots of directory d in order until it returns
// true. With `to_end_mark` the walk stops at the first slot never used (name byte 0), where
// DOS stops looking.
template <class Visit>
int walk_slots(FatVolume& vol, const DirRef& d, bool to_end_mark, Visit visit) {
  // The sector list is complete before the first visit, so a directory whose chain cannot be
  // followed fails as a whole. The visitor sees the entry in place in the sector buffer and copies
  // what it needs later. A walk that finds nothing still returns 0, so visitors report a hit
  // through captured variables.
  std::vector<uint32_t> lbas;
  if (int e = vol.dir_sectors(d, lbas)) return e;
  for (uint32_t lba : lbas) {
    uint8_t* s = nullptr;
    if (int e = vol.sector(lba, s)) return e;
    for (uint16_t i = 0; i < 16; ++i) {
      const auto& e = *reinterpret_cast<const RawDirEntry*>(s + i * 32);
      if (to_end_mark && e.name[0] == 0x00) return 0;
      if (visit(e, EntryPos{lba, i})) return 0;
    }
  }
  return 0;
}

}  // namespace

void dos_now(uint16_t& time, uint16_t& date) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  // The year field has 7 bits counted from 1980, so it ends at 2107. Only the year is clamped;
  // month and day stay.
  if (year < 1980) year = 1980;
  if (year > 2107) year = 2107;
  // 15 March 2024, 14:30:45 packs to 44 << 9 | 3 << 5 | 15 = 0x586F for the date and 14 << 11 | 30
  // << 5 | 22 = 0x73D6 for the time, which counts in steps of two seconds.
  date = static_cast<uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

// The state of one open file, shared by every handle on it.
struct FatDrive::Node {
  // Its key is also the key of this node in nodes_, so the entry must not move while the node
  // lives.
  EntryPos pos;
  // 0 as long as the file has no cluster.
  uint32_t first = 0;
  uint64_t size = 0;
  uint8_t attr = 0;
  uint16_t time = 0, date = 0;
  std::vector<uint32_t> clusters;  // the chain, as far as it is valid
  // The volume refused the chain and `clusters` holds only the part before the fault. Reads past
  // that part fail, and the file cannot grow beyond it.
  bool chain_damaged = false;
  bool changed = false;   // entry must be written at close
  bool written = false;   // data written: new time and archive bit at close
  bool time_set = false;  // time given by the program: kept at close
};

// Each open gets its own position and mode. The handles own the node together, while nodes_ only
// watches it, so the node goes with its last handle.
struct FatDrive::Handle {
  std::shared_ptr<Node> node;
  OpenMode mode = OpenMode::Read;
  // May lie past the end of the file; the next write fills the gap.
  uint64_t pos = 0;
  bool label = false;  // a handle created with the volume attribute: no data
};

FatDrive::FatDrive(DriveKind kind, int floppy_kind) : kind_(kind) {
  if (kind == DriveKind::Floppy) floppy_ = std::make_unique<FloppyDevice>(*this, floppy_kind);
}

FatDrive::~FatDrive() { close_image(); }

// The old image is closed first, so entries still pending reach the disk they belong to. An Image
// drive must hold a usable volume and is refused here if it does not. Other kinds mount at the
// first file call, so a disk without a valid volume can still be inserted and reached through the
// sector services.
int FatDrive::open_image(const std::string& path, bool read_only, std::string& why) {
  close_image();
  if (image_.open(path, read_only, why) != 0) return -1;
  generation_ = new_generation();
  need_mount_ = true;
  vol_.media_changed();
  volume_why_.clear();
  if (kind_ == DriveKind::Image) {
    if (ready() != 0) {
      why = path + ": " + volume_why_;
      image_.close();
      return -1;
    }
  }
  return 0;
}

void FatDrive::close_image() {
  if (!image_.is_open()) return;
  // Pending entries have to be written and committed before the caches and the image go. Two
  // handles on one file cause one update, since update_entry clears the mark. Afterwards the old
  // handle numbers are invalid.
  for (auto& [fh, h] : handles_)
    if (h->node && h->node->changed) update_entry(*h->node);
  vol_.commit();
  handles_.clear();
  nodes_.clear();
  vol_.media_changed();
  image_.close();
  need_mount_ = true;
  generation_ = new_generation();
}

// need_mount_ stays set when a mount fails, so the next call tries again. The reason is kept in
// volume_why_, where open_image picks it up.
int FatDrive::ready() {
  if (!image_.is_open()) return kErrNotReady;
  if (need_mount_ || !vol_.mounted()) {
    std::string why;
    int e = vol_.mount(&image_, why);
    if (e) {
      volume_why_ = why;
      return e;
    }
    volume_why_.clear();
    need_mount_ = false;
  }
  return 0;
}

// Readiness comes first: with no disk the caller gets that error, not write protection.
int FatDrive::writable() {
  if (int e = ready()) return e;
  return image_.write_protected() ? kErrWriteProtect : 0;
}

// Every mutating service ends here: the image holds the new state at once (no fsync).
int FatDrive::done(int err) {
  // Commits even after an error, so that what was changed before the failure is not left pending.
  // The earlier error wins over one from the commit.
  int e = vol_.commit();
  return err ? err : e;
}

// The pointer leads into the volume's sector buffer. Whoever changes the entry through it also
// marks the sector dirty, as write_entry does.
int FatDrive::entry_at(const EntryPos& pos, RawDirEntry*& e) {
  uint8_t* s = nullptr;
  if (int r = vol_.sector(pos.lba, s)) return r;
  e = reinterpret_cast<RawDirEntry*>(s + pos.index * 32);
  return 0;
}

int FatDrive::write_entry(const EntryPos& pos, const RawDirEntry& v) {
  RawDirEntry* e = nullptr;
  if (int r = entry_at(pos, e)) return r;
  std::memcpy(e, &v, 32);
  vol_.mark_dirty(pos.lba);
  return 0;
}

int FatDrive::drop_long_name(const DirRef& dir, const EntryPos& pos, const uint8_t name[11]) {
  // The run of long-name slots right before the entry that carry its checksum: another
  // tool's long name for it. Orphans of other names stay as they are.
  const uint8_t sum = short_name_sum(name);
  // Each slot that is not a matching long-name part empties the list, so at the entry it holds
  // only the unbroken run right before it. The walk merely collects; the slots are marked deleted
  // afterwards.
  std::vector<EntryPos> run;
  bool reached = false;
  if (int err = walk_slots(vol_, dir, true, [&](const RawDirEntry& e, EntryPos at) {
        if (at.lba == pos.lba && at.index == pos.index) {
          reached = true;
          return true;
        }
        // In a long-name slot the byte that is ctime_tenth in a normal entry holds the checksum of
        // the short name.
        if (is_lfn(e) && !is_free(e) && e.ctime_tenth == sum) run.push_back(at);
        else run.clear();
        return false;
      }))
    return err;
  // The entry lies behind the end mark, so no run can be tied to it.
  if (!reached) return 0;
  for (const EntryPos& at : run) {
    RawDirEntry* e = nullptr;
    if (int r = entry_at(at, e)) return r;
    e->name[0] = 0xE5;
    vol_.mark_dirty(at.lba);
  }
  return 0;
}

// Finds directories as well as files, and the first match wins. On a miss `out` and `pos` stay as
// they were.
int FatDrive::lookup(const DirRef& dir, const uint8_t name[11], RawDirEntry& out,
                     EntryPos& pos) {
  int result = kErrFileNotFound;
  if (int err = walk_slots(vol_, dir, true, [&](const RawDirEntry& e, EntryPos at) {
        if (!is_file_entry(e) || !same_name(e.name, name)) return false;
        std::memcpy(&out, &e, 32);
        pos = at;
        result = 0;
        return true;
      }))
    return err;
  return result;
}

// A missing last part gives kErrFileNotFound and a missing earlier part kErrPathNotFound. create,
// make_dir, rename and replace rely on this to tell a free name from a missing directory. "." and
// ".." are no 8.3 names and do not resolve, so paths must arrive without them.
int FatDrive::resolve(const std::string& path, Found& f) {
  if (int e = ready()) return e;
  std::vector<std::string> parts;
  if (split_path(path, parts)) return kErrPathNotFound;
  f = Found{};
  if (parts.empty()) {
    // The root has no entry, so only the flag and the attribute are filled in. Callers test f.root
    // before they use the position.
    f.root = true;
    f.e.attr = kAttrDirectory;
    return 0;
  }
  DirRef dir;
  uint64_t dir_key = kRootKey;
  std::vector<uint32_t> seen;
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    uint8_t name[11];
    if (int r = to_83(parts[i], name, last ? kErrFileNotFound : kErrPathNotFound)) return r;
    RawDirEntry e{};
    EntryPos pos;
    int r = lookup(dir, name, e, pos);
    if (r) return (r == kErrFileNotFound && !last) ? kErrPathNotFound : r;
    if (last) {
      f.e = e;
      f.pos = pos;
      f.parent = dir;
      f.parent_key = dir_key;
      // The path ends at a directory it has already passed through, for instance \A\B where B has
      // the first cluster of A. The entry itself can still be shown, but list does not go into it.
      f.revisits = (e.attr & kAttrDirectory) &&
                   std::find(seen.begin(), seen.end(), e.cluster) != seen.end();
      return 0;
    }
    if (!(e.attr & kAttrDirectory)) return kErrPathNotFound;
    dir = dir_of(e);
    if (dir.root) return kErrPathNotFound;  // a subdirectory without a cluster is damaged
    // A damaged volume may hold a directory inside itself: a path that comes back to a
    // directory it already passed leads nowhere, so no walk of the tree can run forever.
    if (std::find(seen.begin(), seen.end(), dir.cluster) != seen.end()) return kErrPathNotFound;
    seen.push_back(dir.cluster);
    dir_key = pos.key();
  }
  return kErrPathNotFound;
}

// Splits off the last part and resolves the rest: "\A\B.TXT" gives directory \A and the name "B
// TXT", and "\NEW" gives the root. The new name need not exist. A path ending in a backslash has
// no name and is refused.
int FatDrive::resolve_parent(const std::string& path, DirRef& dir, uint64_t& dir_key,
                             uint8_t name[11]) {
  if (int e = ready()) return e;
  size_t cut = path.rfind('\\');
  if (cut == std::string::npos || cut + 1 >= path.size()) return kErrPathNotFound;
  std::string parent = cut == 0 ? std::string("\\") : path.substr(0, cut);
  if (int r = to_83(path.substr(cut + 1), name, kErrPathNotFound)) return r;
  Found f;
  int r = resolve(parent, f);
  // A missing parent is the last part of its own path, so resolve reports it as a missing file;
  // for the caller it is a missing path.
  if (r) return r == kErrFileNotFound ? kErrPathNotFound : r;
  if (f.root) {
    dir = DirRef{};
    dir_key = kRootKey;
    return 0;
  }
  if (!(f.e.attr & kAttrDirectory)) return kErrPathNotFound;
  dir = dir_of(f.e);
  if (dir.root) return kErrPathNotFound;
  dir_key = f.pos.key();
  return 0;
}

// A new directory cluster must be all zeros: a 0 name byte ends every lookup, while old data would
// be read as entries.
int FatDrive::zero_cluster(uint32_t c) {
  uint32_t lba = vol_.cluster_lba(c);
  for (uint32_t i = 0; i < vol_.geo().sectors_per_cluster; ++i)
    std::memset(vol_.sector_for_overwrite(lba + i), 0, 512);
  return 0;
}

int FatDrive::free_slot(const DirRef& dir, EntryPos& pos) {
  bool found = false;
  // The walk does not stop at the end mark, because a slot never used is just what may be taken.
  // The first free slot is used, deleted or new, so no unused slot is left before the new entry,
  // where lookups would stop short of it.
  if (int err = walk_slots(vol_, dir, false, [&](const RawDirEntry& e, EntryPos at) {
        if (!is_free(e)) return false;
        pos = at;
        found = true;
        return true;
      }))
    return err;
  if (found) return 0;
  if (dir.root) return kErrAccessDenied;  // the root directory is full
  // Grow the directory by one zero-filled cluster.
  std::vector<uint32_t> chain;
  if (int e = vol_.chain(dir.cluster, chain)) return e;
  uint32_t c = 0;
  // The cluster is allocated before the chain is touched, so a full disk leaves the directory as
  // it was. The new entry then takes the first slot of the new cluster.
  if (int e = vol_.allocate(c)) return e;
  vol_.fat_set(chain.back(), c);
  zero_cluster(c);
  pos = EntryPos{vol_.cluster_lba(c), 0};
  return 0;
}

// The entry starts with size 0 and one stamp for creation, access and change. It is not committed
// here; callers end with done().
int FatDrive::new_entry(const DirRef& dir, const uint8_t name[11], uint8_t attr,
                        uint32_t cluster, EntryPos& pos) {
  if (int e = free_slot(dir, pos)) return e;
  RawDirEntry e{};
  std::memcpy(e.name, name, 11);
  e.attr = attr;
  dos_now(e.time, e.date);
  e.cdate = e.adate = e.date;
  e.ctime = e.time;
  e.cluster = static_cast<uint16_t>(cluster);
  return write_entry(pos, e);
}

void FatDrive::item_of(const RawDirEntry& e, const EntryPos& pos, DirItem& out) const {
  out = DirItem{};
  out.name = shown_name(e);
  out.attr = e.attr;
  out.time = e.time;
  out.date = e.date;
  // Directories and labels have no size of their own, so whatever the field holds is not passed
  // on.
  out.size = (e.attr & (kAttrDirectory | kAttrVolume)) ? 0 : e.size;
  out.first_cluster = e.cluster;
  out.id = id_of(pos.key());
}

int FatDrive::list(const std::string& dir, std::vector<DirItem>& out) {
  out.clear();
  Found f;
  if (int e = resolve(dir, f)) return e == kErrFileNotFound ? kErrPathNotFound : e;
  if (!f.root && !(f.e.attr & kAttrDirectory)) return kErrPathNotFound;
  // Going in would list the same directories again at every level.
  if (f.revisits) return kErrPathNotFound;
  DirRef d = f.root ? DirRef{} : dir_of(f.e);
  if (!f.root && d.root) return kErrPathNotFound;
  uint64_t self_key = f.root ? kRootKey : f.pos.key();
  DirItem dot, dotdot;
  bool have_dot = false, have_dotdot = false;
  if (!f.root) {
    // Both dot entries are made up from the directory's own entry, so they are listed even when
    // the disk lacks them. Stored ones only supply attributes and times; the parent cluster and
    // both ids come from the path.
    dot.name = ".";
    dot.attr = kAttrDirectory;
    dot.time = f.e.time;
    dot.date = f.e.date;
    dot.first_cluster = f.e.cluster;
    dotdot = dot;
    dotdot.name = "..";
    dotdot.first_cluster = f.parent.root ? 0 : f.parent.cluster;
  }
  // Collected apart from `out`, because the dot entries go first and may still change during the
  // walk. If the walk fails, `out` stays empty.
  std::vector<DirItem> items;
  if (int err = walk_slots(vol_, d, true, [&](const RawDirEntry& e, EntryPos at) {
        if (is_free(e) || is_lfn(e)) return false;
        if (is_dot(e)) {
          if (f.root) return false;
          bool two = e.name[1] == '.';
          DirItem& it = two ? dotdot : dot;
          it.attr = e.attr | kAttrDirectory;
          it.time = e.time;
          it.date = e.date;
          (two ? have_dotdot : have_dot) = true;
          return false;
        }
        if ((e.attr & kAttrVolume) && !f.root) return false;  // a label only counts in the root
        DirItem it;
        item_of(e, at, it);
        items.push_back(std::move(it));
        return false;
      }))
    return err;
  (void)have_dot;
  (void)have_dotdot;
  if (!f.root) {
    dot.id = id_of(self_key);
    dotdot.id = id_of(f.parent_key);
    out.push_back(dot);
    out.push_back(dotdot);
  }
  for (auto& it : items) out.push_back(std::move(it));
  return 0;
}

// Shows the entry as it stands in the directory. The size of a file being written changes here
// only when update_entry has run.
int FatDrive::stat(const std::string& path, DirItem& out) {
  Found f;
  if (int e = resolve(path, f)) return e;
  if (f.root) {
    out = DirItem{};
    out.name = "\\";
    out.attr = kAttrDirectory;
    out.id = id_of(kRootKey);
    return 0;
  }
  item_of(f.e, f.pos, out);
  return 0;
}

bool FatDrive::is_open_entry(uint64_t key) const {
  auto it = nodes_.find(key);
  return it != nodes_.end() && !it->second.expired();
}

FatDrive::Handle* FatDrive::handle(int fh) {
  auto it = handles_.find(fh);
  return it == handles_.end() ? nullptr : it->second.get();
}

// The first open builds the node from the entry. Later opens take the live node, whose size and
// chain may be newer than the entry in f.
int FatDrive::open_found(const Found& f, OpenMode mode, int& fh) {
  std::shared_ptr<Node> node;
  auto it = nodes_.find(f.pos.key());
  if (it != nodes_.end()) node = it->second.lock();
  if (!node) {
    node = std::make_shared<Node>();
    node->pos = f.pos;
    node->first = f.e.cluster;
    node->size = f.e.size;
    node->attr = f.e.attr;
    node->time = f.e.time;
    node->date = f.e.date;
    if (node->first != 0) {
      if (vol_.chain(node->first, node->clusters) != 0) {
        // Keep the part of the chain that is sound; reads past it fail.
        node->chain_damaged = true;
        node->clusters.clear();
        uint32_t c = node->first;
        // Clusters met so far, so that a loop ends the walk in linear time.
        std::vector<bool> met(static_cast<size_t>(vol_.geo().cluster_count) + 2, false);
        // Cluster numbers run from 2 to cluster_count + 1, hence the two extra places in `met`. A
        // chain 5, 6, 5 ends the walk with 5 and 6 in the list.
        while (c && vol_.valid_cluster(c) && node->clusters.size() < vol_.geo().cluster_count) {
          if (c < met.size()) {
            if (met[c]) break;
            met[c] = true;
          }
          node->clusters.push_back(c);
          uint32_t nx = 0;
          if (vol_.next_in_chain(c, nx) != 0) break;
          c = nx;
        }
      }
    }
    nodes_[f.pos.key()] = node;
  }
  auto h = std::make_unique<Handle>();
  h->node = node;
  h->mode = mode;
  fh = next_handle_++;
  handles_[fh] = std::move(h);
  return 0;
}

int FatDrive::open(const std::string& path, OpenMode mode, int& fh) {
  Found f;
  if (int e = resolve(path, f)) return e;
  if (f.root || (f.e.attr & kAttrDirectory)) return kErrAccessDenied;
  // Opening for reading works on a write-protected disk and for read-only files; the other modes
  // need both to be writable.
  if (mode != OpenMode::Read) {
    if (int e = writable()) return e;
    if (f.e.attr & kAttrReadOnly) return kErrAccessDenied;
  }
  return open_found(f, mode, fh);
}

// Three cases: a volume label, an existing file that is emptied, and a new entry. Both file cases
// commit before the handle is made, so the file exists on the image from then on, even if it is
// never written or closed.
int FatDrive::create(const std::string& path, uint8_t attr, bool exclusive, int& fh) {
  if (int e = writable()) return e;
  if (attr & kAttrVolume) {
    size_t cut = path.rfind('\\');
    if (cut != 0) return kErrAccessDenied;  // a label lives only in the root
    std::string name = path.substr(1);
    // Programs pass a label in file name form, so "BACKUPDI.SK" means BACKUPDISK. set_label would
    // refuse the dot.
    name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
    if (int e = set_label(name)) return e;
    auto h = std::make_unique<Handle>();
    h->label = true;
    h->mode = OpenMode::Write;
    fh = next_handle_++;
    handles_[fh] = std::move(h);
    return 0;
  }
  // Volume and directory bits cannot come in this way, and a new or emptied file always has its
  // archive bit set.
  attr = static_cast<uint8_t>((attr & (kAttrReadOnly | kAttrHidden | kAttrSystem)) | kAttrArchive);
  Found f;
  int r = resolve(path, f);
  if (r == 0) {
    if (exclusive) return kErrFileExists;
    if (f.root || (f.e.attr & (kAttrDirectory | kAttrReadOnly))) return kErrAccessDenied;
    // An open node still lists the clusters that are about to be freed.
    if (is_open_entry(f.pos.key())) return kErrSharing;
    // Truncate: the chain is freed, the entry stays where it is.
    vol_.free_chain(f.e.cluster);
    f.e.cluster = 0;
    f.e.size = 0;
    f.e.attr = attr;
    dos_now(f.e.time, f.e.date);
    if (int e = write_entry(f.pos, f.e)) return done(e);
    if (int e = done(0)) return e;
    return open_found(f, OpenMode::ReadWrite, fh);
  }
  if (r != kErrFileNotFound) return r;
  DirRef dir;
  uint64_t dir_key = 0;
  uint8_t name[11];
  // A name that is no 8.3 name also came back as kErrFileNotFound above; here it ends as
  // kErrPathNotFound.
  if (int e = resolve_parent(path, dir, dir_key, name)) return e;
  EntryPos pos;
  if (int e = new_entry(dir, name, attr, 0, pos)) return done(e);
  if (int e = done(0)) return e;
  f = Found{};
  RawDirEntry* e = nullptr;
  // Reads the entry back, since new_entry filled in the stamps, and copies it for open_found.
  if (int x = entry_at(pos, e)) return x;
  std::memcpy(&f.e, e, 32);
  f.pos = pos;
  f.parent = dir;
  f.parent_key = dir_key;
  return open_found(f, OpenMode::ReadWrite, fh);
}

int FatDrive::read(int fh, void* buf, size_t n, size_t& got) {
  got = 0;
  Handle* h = handle(fh);
  if (!h) return kErrInvalidHandle;
  if (h->mode == OpenMode::Write) return kErrAccessDenied;
  if (h->label) return 0;
  if (int e = ready()) return e;
  Node& nd = *h->node;
  // Reading at or past the end is no error: the call succeeds with 0 bytes.
  if (h->pos >= nd.size) return 0;
  uint64_t want = std::min<uint64_t>(n, nd.size - h->pos);
  const BootSector& g = vol_.geo();
  const uint32_t bpc = 512u * g.sectors_per_cluster;
  auto* out = static_cast<uint8_t*>(buf);
  std::vector<uint8_t> tmp;
  while (got < want) {
    uint64_t pos = h->pos;
    size_t ci = static_cast<size_t>(pos / bpc);
    // A chain that ends before the size of its entry is a damaged volume: the bytes read
    // so far are no whole file, so the read fails however far it came.
    if (ci >= nd.clusters.size()) return kErrGeneralFailure;
    // A run of consecutive clusters is read in one transfer.
    uint64_t run_end = cluster_run_end(nd.clusters, ci, bpc, pos + (want - got));
    // With 1024-byte clusters 5, 6, 9, position 700 and 2000 bytes wanted, the first run ends at
    // 2048, so the chunk is 1348 bytes. It starts 188 bytes into the second sector of cluster 5
    // and spans (188 + 1348 + 511) / 512 = 3 sectors. The next round reads the other 652 bytes
    // from cluster 9.
    uint64_t chunk = std::min<uint64_t>(want - got, run_end - pos);
    uint32_t in_cluster = static_cast<uint32_t>(pos % bpc);
    uint32_t lba = vol_.cluster_lba(nd.clusters[ci]) + in_cluster / 512;
    uint32_t skip = in_cluster % 512;
    uint32_t sectors = static_cast<uint32_t>((skip + chunk + 511) / 512);
    uint8_t* dst;
    // The image moves whole sectors. Only a chunk that starts and ends on a sector border can go
    // straight into the caller's buffer; anything else would write outside the part asked for.
    bool direct = skip == 0 && chunk % 512 == 0;
    if (direct) {
      dst = out + got;
    } else {
      tmp.resize(static_cast<size_t>(sectors) * 512);
      dst = tmp.data();
    }
    uint32_t ok = 0;
    uint8_t st = image_.read(lba, sectors, dst, &ok);
    uint64_t usable = chunk;
    // After a failure only the sectors read before it count, less the bytes skipped in the first.
    // With skip 188 and one good sector, 324 bytes are usable.
    if (st) {
      uint64_t good = ok * 512ull;
      usable = good > skip ? std::min<uint64_t>(chunk, good - skip) : 0;
    }
    if (!direct && usable) std::memcpy(out + got, tmp.data() + skip, static_cast<size_t>(usable));
    got += static_cast<size_t>(usable);
    h->pos += usable;
    if (st) return dos_error_of_status(st, false);  // `got` says how far it came
  }
  return 0;
}

// Rounds up: 1025 bytes need two clusters of 1024. When the disk fills up, the clusters gained so
// far stay in the list, and write uses them for a short write. The size of the node is left to the
// caller.
int FatDrive::ensure_clusters(Node& n, uint64_t bytes) {
  const uint32_t bpc = 512u * vol_.geo().sectors_per_cluster;
  size_t need = static_cast<size_t>((bytes + bpc - 1) / bpc);
  // The true end of a damaged chain is unknown, so nothing can be linked behind it.
  if (n.chain_damaged && n.clusters.size() < need) return kErrGeneralFailure;
  while (n.clusters.size() < need) {
    uint32_t c = 0;
    if (int e = vol_.allocate(c)) return e;
    if (n.clusters.empty()) {
      n.first = c;
    } else {
      vol_.fat_set(n.clusters.back(), c);
    }
    n.clusters.push_back(c);
    n.changed = true;
  }
  return 0;
}

// Keeps the clusters that `bytes` needs, rounded up: 1500 bytes keep two of 1024. The caller sets
// the new size.
int FatDrive::shrink(Node& n, uint64_t bytes) {
  const uint32_t bpc = 512u * vol_.geo().sectors_per_cluster;
  size_t keep = static_cast<size_t>((bytes + bpc - 1) / bpc);
  if (keep >= n.clusters.size()) return 0;
  if (keep == 0) {
    vol_.free_chain(n.first);
    n.first = 0;
  } else {
    // The tail is freed from its first cluster on, and the last kept cluster becomes the chain
    // end, or it would still point at clusters another file may get.
    vol_.free_chain(n.clusters[keep]);
    vol_.fat_set(n.clusters[keep - 1], FatVolume::kEoc);
  }
  n.clusters.resize(keep);
  // What is left is a whole chain with a proper end again.
  n.chain_damaged = false;
  n.changed = true;
  return 0;
}

// Writes only into clusters the node already has and stops where they end; size and chain are not
// touched. An error is returned only when nothing was written. After that `put` tells how far it
// came and the result is 0.
int FatDrive::write_at(Node& n, uint64_t pos, const uint8_t* data, size_t len, size_t& put) {
  put = 0;
  const BootSector& g = vol_.geo();
  const uint32_t bpc = 512u * g.sectors_per_cluster;
  uint8_t sec[512];
  while (put < len) {
    uint64_t p = pos + put;
    size_t ci = static_cast<size_t>(p / bpc);
    if (ci >= n.clusters.size()) break;
    uint64_t run_end = cluster_run_end(n.clusters, ci, bpc, pos + len);
    uint64_t chunk = std::min<uint64_t>(len - put, run_end - p);
    uint32_t in_cluster = static_cast<uint32_t>(p % bpc);
    uint32_t lba = vol_.cluster_lba(n.clusters[ci]) + in_cluster / 512;
    uint32_t skip = in_cluster % 512;
    const uint8_t* src = data + put;
    uint64_t left = chunk;
    // Head: part of a sector.
    if (skip || left < 512) {
      uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(512 - skip, left));
      bool whole_new = skip == 0 && p + take >= n.size;  // nothing to keep after it
      if (whole_new) {
        std::memset(sec, 0, 512);
      } else if (uint8_t st = image_.read(lba, 1, sec)) {
        return put ? 0 : dos_error_of_status(st, false);
      }
      std::memcpy(sec + skip, src, take);
      // File data bypasses the volume's sector buffers, so a copy held there would be out of date
      // after this write.
      vol_.forget(lba, 1);
      if (uint8_t st = image_.write(lba, 1, sec)) return put ? 0 : dos_error_of_status(st, true);
      put += take;
      continue;
    }
    uint32_t whole = static_cast<uint32_t>(left / 512);
    vol_.forget(lba, whole);
    uint32_t ok = 0;
    uint8_t st = image_.write(lba, whole, src, &ok);
    put += ok * 512u;
    if (st) return put ? 0 : dos_error_of_status(st, true);
  }
  return 0;
}

int FatDrive::write(int fh, const void* buf, size_t n, size_t& put) {
  put = 0;
  Handle* h = handle(fh);
  if (!h) return kErrInvalidHandle;
  if (h->mode == OpenMode::Read) return kErrAccessDenied;
  if (h->label) return 0;
  if (int e = writable()) return e;
  Node& nd = *h->node;
  // Where the FAT or the entry cannot be written, the file stays what the image holds.
  const uint32_t first0 = nd.first;
  // The whole list is copied because ensure_clusters and shrink change it in place.
  const std::vector<uint32_t> clusters0 = nd.clusters;
  const uint64_t size0 = nd.size, pos0 = h->pos;
  const bool damaged0 = nd.chain_damaged;
  // Takes the place of the member done() inside this function. If the commit fails, node and
  // position go back to their state at entry, no byte counts as written, and the commit's error
  // replaces the other one.
  auto done = [&](int err) {
    int c = vol_.commit();
    if (!c) return err;
    nd.first = first0;
    nd.clusters = clusters0;
    nd.size = size0;
    nd.chain_damaged = damaged0;
    h->pos = pos0;
    put = 0;
    return c;
  };
  if (n == 0) {
    // DOS: a write of nothing sets the size to the position.
    uint64_t target = h->pos;
    if (target > kMaxFile) return kErrTooLarge;
    if (target < nd.size) {
      shrink(nd, target);
    } else if (target > nd.size) {
      int e = ensure_clusters(nd, target);
      uint64_t have = nd.clusters.size() * 512ull * vol_.geo().sectors_per_cluster;
      if (target > have) target = have;
      std::vector<uint8_t> zero(static_cast<size_t>(target - nd.size), 0);
      size_t z = 0;
      write_at(nd, nd.size, zero.data(), zero.size(), z);
      target = nd.size + z;
      if (e && target == nd.size) return done(e);
    }
    nd.size = target;
    // A change of size alone also counts as written: the file gets a new time and the archive bit
    // at close.
    nd.changed = nd.written = true;
    return done(0);
  }
  // Comparing against the room that is left avoids an overflow in pos + n; the first test keeps
  // that subtraction from wrapping.
  if (h->pos > kMaxFile || n > kMaxFile - h->pos) return kErrTooLarge;
  uint64_t end = h->pos + n;
  int alloc_err = ensure_clusters(nd, end);
  // A full disk does not end the call here, as the clusters that were still free can take part of
  // the data.
  if (alloc_err && alloc_err != kErrDiskFull) return done(alloc_err);
  uint64_t have = nd.clusters.size() * 512ull * vol_.geo().sectors_per_cluster;
  if (h->pos > nd.size) {
    // The gap between the old end and the position reads as zeros.
    uint64_t gap_end = std::min(h->pos, have);
    // Size 3000 and position 5000 need 2000 zero bytes. If the disk is full and the clusters hold
    // only 4096, 1096 zeros are written, the size becomes 4096 and no data follows.
    std::vector<uint8_t> zero(static_cast<size_t>(gap_end - nd.size), 0);
    size_t z = 0;
    int e = write_at(nd, nd.size, zero.data(), zero.size(), z);
    if (e || z < zero.size()) {
      nd.size += z;
      nd.changed = true;
      return done(e);
    }
    nd.size = gap_end;
    nd.changed = true;
  }
  // The comparison keeps have - pos from wrapping when the position lies beyond the last cluster.
  size_t len = static_cast<size_t>(std::min<uint64_t>(n, have > h->pos ? have - h->pos : 0));
  int e = len ? write_at(nd, h->pos, static_cast<const uint8_t*>(buf), len, put) : 0;
  h->pos += put;
  // Writing inside the file must not shorten it, so the size only grows here.
  if (put && h->pos > nd.size) nd.size = h->pos;
  if (put) nd.changed = nd.written = true;
  // A full disk is a short write, as DOS reports it.
  return done(e);
}

int FatDrive::seek(int fh, int64_t off, Whence whence, uint64_t& pos) {
  Handle* h = handle(fh);
  if (!h) return kErrInvalidHandle;
  int64_t base = 0;
  if (whence == Whence::Cur) base = static_cast<int64_t>(h->pos);
  else if (whence == Whence::End) base = h->node ? static_cast<int64_t>(h->node->size) : 0;
  int64_t p = base + off;
  // A position before the start is refused and the old one stays. Past the end is allowed and does
  // not change the file until something is written.
  if (p < 0) return kErrInvalidFunction;
  h->pos = static_cast<uint64_t>(p);
  pos = h->pos;
  return 0;
}

// Brings the entry up to date from the node. The name is not touched, so a file renamed in its
// directory while open keeps its new name. Callers commit.
int FatDrive::update_entry(Node& n) {
  RawDirEntry* e = nullptr;
  if (int r = entry_at(n.pos, e)) return r;
  if (is_free(*e)) return 0;  // deleted meanwhile (through the sector services)
  e->cluster = static_cast<uint16_t>(n.first);
  e->size = static_cast<uint32_t>(n.size);
  if (n.written) {
    n.attr |= kAttrArchive;
    // A time the program set wins over the time of the write.
    if (!n.time_set) dos_now(n.time, n.date);
  }
  e->attr = n.attr;
  e->time = n.time;
  e->date = n.date;
  vol_.mark_dirty(n.pos.lba);
  // Cleared so that another handle on the same node does not write the entry again without a new
  // change.
  n.changed = n.written = false;
  return 0;
}

int FatDrive::close(int fh) {
  auto it = handles_.find(fh);
  if (it == handles_.end()) return kErrInvalidHandle;
  // The handle leaves the table before anything can fail, so its number is gone even when close
  // returns an error. Closing one of several handles already writes the entry; the node stays for
  // the others.
  std::unique_ptr<Handle> h = std::move(it->second);
  handles_.erase(it);
  if (h->label || !h->node) return 0;
  int err = 0;
  if (h->node->changed && image_.is_open()) err = done(update_entry(*h->node));
  // The key is saved first, because releasing the handle may destroy the node. Only then can
  // expired() tell whether this was the last one.
  uint64_t key = h->node->pos.key();
  h.reset();
  auto n = nodes_.find(key);
  if (n != nodes_.end() && n->second.expired()) nodes_.erase(n);
  return err;
}

int FatDrive::get_time(int fh, uint16_t& time, uint16_t& date) {
  Handle* h = handle(fh);
  if (!h) return kErrInvalidHandle;
  if (!h->node) { time = date = 0; return 0; }
  time = h->node->time;
  date = h->node->date;
  return 0;
}

// Changes only the node; the entry follows at close. time_set keeps update_entry from replacing
// the value with the current time.
int FatDrive::set_time(int fh, uint16_t time, uint16_t date) {
  Handle* h = handle(fh);
  if (!h) return kErrInvalidHandle;
  if (!h->node) return 0;
  h->node->time = time;
  h->node->date = date;
  h->node->time_set = true;
  h->node->changed = true;
  return 0;
}

int FatDrive::get_attr(const std::string& path, uint8_t& attr) {
  Found f;
  if (int e = resolve(path, f)) return e;
  attr = f.root ? static_cast<uint8_t>(kAttrDirectory) : f.e.attr;
  return 0;
}

int FatDrive::set_attr(const std::string& path, uint8_t attr) {
  if (int e = writable()) return e;
  Found f;
  if (int e = resolve(path, f)) return e;
  if (f.root) return kErrAccessDenied;
  // Refuses a volume or directory bit the entry does not have already. The directory bit in the
  // request is accepted for a directory and denied for a file.
  if (attr & (kAttrVolume | kAttrDirectory) & ~f.e.attr) return kErrAccessDenied;
  // The directory bit stays even when the request leaves it out, so a directory cannot turn into a
  // file.
  uint8_t keep = f.e.attr & kAttrDirectory;
  f.e.attr = static_cast<uint8_t>(keep | (attr & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive)));
  // An open file writes its node's attributes at close, which would bring back the old ones.
  auto it = nodes_.find(f.pos.key());
  if (it != nodes_.end())
    if (auto n = it->second.lock()) n->attr = f.e.attr;
  return done(write_entry(f.pos, f.e));
}

int FatDrive::remove(const std::string& path) {
  if (int e = writable()) return e;
  Found f;
  if (int e = resolve(path, f)) return e;
  if (f.root || (f.e.attr & (kAttrDirectory | kAttrReadOnly))) return kErrAccessDenied;
  // A live node would go on using the freed clusters.
  if (is_open_entry(f.pos.key())) return kErrSharing;
  // DOS keeps the rest of the entry (first cluster, size) and the data; a long name of
  // another tool goes with the entry.
  if (int e = drop_long_name(f.parent, f.pos, f.e.name)) return done(e);
  f.e.name[0] = 0xE5;
  if (int e = write_entry(f.pos, f.e)) return done(e);
  return done(vol_.free_chain(f.e.cluster));
}

int FatDrive::make_dir(const std::string& path) {
  if (int e = writable()) return e;
  Found f;
  int r = resolve(path, f);
  // The name is taken, by a file or by a directory.
  if (r == 0) return kErrAccessDenied;
  if (r != kErrFileNotFound) return r;
  DirRef parent;
  uint64_t parent_key = 0;
  uint8_t name[11];
  if (int e = resolve_parent(path, parent, parent_key, name)) return e;
  EntryPos pos;
  // A full disk is reported as access denied, here and for the directory's own cluster.
  if (int e = free_slot(parent, pos)) return done(e == kErrDiskFull ? kErrAccessDenied : e);
  uint32_t c = 0;
  if (int e = vol_.allocate(c)) return done(e == kErrDiskFull ? kErrAccessDenied : e);
  zero_cluster(c);
  RawDirEntry d{};
  std::memset(d.name, ' ', 11);
  d.attr = kAttrDirectory;
  dos_now(d.time, d.date);
  d.cdate = d.adate = d.date;
  d.ctime = d.time;
  RawDirEntry dot = d, dotdot = d;
  dot.name[0] = '.';
  dot.cluster = static_cast<uint16_t>(c);
  dotdot.name[0] = dotdot.name[1] = '.';
  // A parent that is the root is written as 0. dir_of turns that back into the root, and
  // in_subtree depends on it when it climbs.
  dotdot.cluster = static_cast<uint16_t>(parent.root ? 0 : parent.cluster);
  uint32_t lba = vol_.cluster_lba(c);
  write_entry(EntryPos{lba, 0}, dot);
  write_entry(EntryPos{lba, 1}, dotdot);
  std::memcpy(d.name, name, 11);
  d.cluster = static_cast<uint16_t>(c);
  // The entry in the parent comes last, once the new cluster has its zeros and both dot entries.
  return done(write_entry(pos, d));
}

int FatDrive::remove_dir(const std::string& path) {
  if (int e = writable()) return e;
  Found f;
  if (int e = resolve(path, f)) return e == kErrFileNotFound ? kErrPathNotFound : e;
  if (f.root) return kErrAccessDenied;
  if (!(f.e.attr & kAttrDirectory)) return kErrPathNotFound;
  DirRef d = dir_of(f.e);
  // An entry with cluster 0 would lead the walk into the root directory. Such a damaged directory
  // is removed without looking inside.
  if (!d.root) {
    bool empty = true;
    if (int err = walk_slots(vol_, d, true, [&](const RawDirEntry& e, EntryPos) {
          // Long-name parts left behind by a DOS delete do not keep a directory alive.
          empty = is_free(e) || is_dot(e) || is_lfn(e);
          // Stops at the first entry that counts, so `empty` keeps the verdict on the last slot
          // visited.
          return !empty;
        }))
      return err;
    if (!empty) return kErrAccessDenied;
  }
  // The directory's clusters keep their contents; only the chain is freed.
  if (int e = drop_long_name(f.parent, f.pos, f.e.name)) return done(e);
  f.e.name[0] = 0xE5;
  if (int e = write_entry(f.pos, f.e)) return done(e);
  return done(vol_.free_chain(f.e.cluster));
}

// Guards against moving a directory into itself, which would cut it off from the root. Moving \A
// with cluster 5 into \A\B: the climb starts at B, its ".." gives 5, and the answer is true.
bool FatDrive::in_subtree(uint32_t dir_cluster, const DirRef& target) {
  // Walk up from target through ".." entries; bounded by the cluster count.
  DirRef d = target;
  for (uint32_t steps = 0; !d.root && steps <= vol_.geo().cluster_count; ++steps) {
    if (d.cluster == dir_cluster) return true;
    if (!vol_.valid_cluster(d.cluster)) return true;  // damaged: refuse the move
    RawDirEntry* e = nullptr;
    if (entry_at(EntryPos{vol_.cluster_lba(d.cluster), 1}, e) != 0) return true;
    if (!is_dot(*e) || e->name[1] != '.') return true;
    d = dir_of(*e);
  }
  // Reaching the root means the target lies outside. Running out of steps means the ".." entries
  // form a loop, and the move is refused.
  return !d.root;
}

int FatDrive::rename(const std::string& from, const std::string& to) {
  if (int e = writable()) return e;
  Found f;
  if (int e = resolve(from, f)) return e;
  if (f.root) return kErrAccessDenied;
  Found t;
  int r = resolve(to, t);
  if (r == 0) return kErrAccessDenied;  // never replaces an existing name
  if (r != kErrFileNotFound) return r;
  DirRef dir;
  uint64_t dir_key = 0;
  uint8_t name[11];
  if (int e = resolve_parent(to, dir, dir_key, name)) return e;
  // Within one directory only the name bytes change. The entry keeps its slot, so this also works
  // for an open file, whose node is tied to that slot.
  bool same_dir = dir.root == f.parent.root && (dir.root || dir.cluster == f.parent.cluster);
  if (same_dir) {
    // Another tool's long name no longer names the entry once its short name changes.
    if (std::memcmp(f.e.name, name, 11) != 0)
      if (int e = drop_long_name(f.parent, f.pos, f.e.name)) return done(e);
    std::memcpy(f.e.name, name, 11);
    return done(write_entry(f.pos, f.e));
  }
  bool is_dir = (f.e.attr & kAttrDirectory) != 0;
  if (is_dir && in_subtree(f.e.cluster, dir)) return kErrAccessDenied;
  // The move gives the entry a new slot, while an open node would still write to the old one.
  if (is_open_entry(f.pos.key())) return kErrSharing;
  EntryPos pos;
  if (int e = free_slot(dir, pos)) return done(e == kErrDiskFull ? kErrAccessDenied : e);
  RawDirEntry moved = f.e;
  std::memcpy(moved.name, name, 11);
  // The new entry is written before the old one is marked deleted, so a failure here leaves the
  // file under its old name. Only the entry moves; the data clusters stay where they are.
  if (int e = write_entry(pos, moved)) return done(e);
  RawDirEntry old = f.e;
  drop_long_name(f.parent, f.pos, f.e.name);
  old.name[0] = 0xE5;
  write_entry(f.pos, old);
  // A moved directory must name its new parent in "..", or in_subtree would later climb through
  // the old one.
  if (is_dir && vol_.valid_cluster(f.e.cluster)) {
    RawDirEntry* dd = nullptr;
    if (entry_at(EntryPos{vol_.cluster_lba(f.e.cluster), 1}, dd) == 0 && is_dot(*dd) &&
        dd->name[1] == '.') {
      dd->cluster = static_cast<uint16_t>(dir.root ? 0 : dir.cluster);
      vol_.mark_dirty(vol_.cluster_lba(f.e.cluster));
    }
  }
  return done(0);
}

int FatDrive::replace(const std::string& from, const std::string& to) {
  if (int e = writable()) return e;
  Found f, t;
  if (int e = resolve(from, f)) return e;
  int r = resolve(to, t);
  if (r == 0) {
    if (t.root || (t.e.attr & kAttrDirectory) || (f.e.attr & kAttrDirectory)) return kErrAccessDenied;
    // Both paths name the same entry. Removing the target would delete the source.
    if (t.pos.key() == f.pos.key()) return 0;
    // The caller asked for the replacement: a read-only target goes as well.
    if ((t.e.attr & kAttrReadOnly) && set_attr(to, static_cast<uint8_t>(t.e.attr & ~kAttrReadOnly)) != 0)
      return kErrAccessDenied;
    // Fails when the target is open, and then nothing is renamed.
    if (int e = remove(to)) return e;
  } else if (r != kErrFileNotFound) {
    return r;
  }
  return rename(from, to);
}

int FatDrive::disk_free(DiskFree& out) {
  if (int e = ready()) return e;
  uint32_t n = 0;
  if (int e = vol_.free_count(n)) return e;
  const BootSector& g = vol_.geo();
  out.free_clusters = static_cast<uint16_t>(n);
  out.total_clusters = static_cast<uint16_t>(g.cluster_count);
  out.bytes_per_sector = g.bytes_per_sector;
  out.sectors_per_cluster = g.sectors_per_cluster;
  out.media_id = g.media;
  return 0;
}

int FatDrive::label(std::string& out) {
  out.clear();
  if (int e = ready()) return e;
  // Without a label the walk finds nothing and the result is an empty string with 0. Only the root
  // is searched.
  return walk_slots(vol_, DirRef{}, true, [&](const RawDirEntry& e, EntryPos) {
    if (is_free(e) || is_lfn(e) || !(e.attr & kAttrVolume)) return false;
    out = shown_name(e);
    return true;
  });
}

// An empty or blank text removes the label. Otherwise an existing label entry is overwritten in
// its slot, and a new one is made only if there is none.
int FatDrive::set_label(const std::string& ansi) {
  if (int e = writable()) return e;
  std::string oem = kv::cp::ansi_to_oem(ansi);
  if (oem.size() > 11) return kErrAccessDenied;
  uint8_t name[11];
  std::memset(name, ' ', 11);
  for (size_t i = 0; i < oem.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(oem[i]);
    // The control character test also keeps a 0 byte from strchr. Unlike in file names, a space
    // may come first.
    if (c < 0x20 || std::strchr("\"*+,./:;<=>?[\\]|", c)) return kErrAccessDenied;
    name[i] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  if (name[0] == 0xE5) name[0] = 0x05;
  bool empty = oem.empty() || oem.find_first_not_of(' ') == std::string::npos;
  EntryPos found;
  bool have = false;
  if (int err = walk_slots(vol_, DirRef{}, true, [&](const RawDirEntry& e, EntryPos at) {
        if (is_free(e) || is_lfn(e) || !(e.attr & kAttrVolume)) return false;
        found = at;
        have = true;
        return true;
      }))
    return err;
  int err = 0;
  if (have) {
    RawDirEntry* e = nullptr;
    if (int r = entry_at(found, e)) return r;
    if (empty) {
      e->name[0] = 0xE5;
    } else {
      std::memcpy(e->name, name, 11);
      dos_now(e->time, e->date);
    }
    vol_.mark_dirty(found.lba);
  } else if (!empty) {
    EntryPos pos;
    err = new_entry(DirRef{}, name, kAttrVolume, 0, pos);
  }
  // The label also stands in the extended boot record, so both copies change in one commit.
  if (!err && vol_.geo().extended_boot) {
    uint8_t* boot = nullptr;
    if (vol_.sector(0, boot) == 0) {
      char* label = boot_record(boot)->label;
      std::memcpy(label, empty ? "NO NAME    " : reinterpret_cast<const char*>(name), 11);
      // The 0x05 replacement belongs to directory entries, where 0xE5 means deleted. The boot
      // sector takes the real character.
      if (static_cast<uint8_t>(label[0]) == 0x05) label[0] = static_cast<char>(0xE5);
      vol_.mark_dirty(0);
    }
  }
  return done(err);
}

// Does not go through ready(), so a disk without a valid FAT volume can be read as well.
int FatDrive::read_sectors(uint32_t lba, uint32_t count, void* buf) {
  if (medium_stale()) return kErrDiskChange;
  if (!image_.is_open()) return kErrNotReady;
  vol_.commit();  // the sector services see what the driver wrote
  uint8_t st = image_.read(lba, count, buf);
  return st ? dos_error_of_status(st, false) : 0;
}

int FatDrive::write_sectors(uint32_t lba, uint32_t count, const void* buf) {
  if (medium_stale()) return kErrDiskChange;
  if (!image_.is_open()) return kErrNotReady;
  if (image_.write_protected()) return kErrWriteProtect;
  // Pending changes go out first. Committed later they could overwrite the program's sectors, and
  // dropping the caches would lose them.
  vol_.commit();
  uint8_t st = image_.write(lba, count, buf);
  // The driver's cached sectors and FAT may no longer be what the image holds; the boot
  // sector may have changed too.
  vol_.drop_caches();
  // Sector 0 is the boot sector, so the next file call mounts the volume again with the new
  // figures.
  if (lba == 0) need_mount_ = true;
  return st ? dos_error_of_status(st, true) : 0;
}

void FatDrive::flush() {
  if (!image_.is_open()) return;
  vol_.flush();
}

void FatDrive::media_changed() {
  vol_.media_changed();
  need_mount_ = true;
}

}  // namespace kv::dos

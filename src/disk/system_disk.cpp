// The system disk: the two DOS system files written contiguously from cluster 2 of a floppy,
// the boot sector of the source adapted to the floppy, COMMAND.COM copied after them.
// Every check that can refuse is made before the first byte reaches the target.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "disk/disk_tools.h"
#include "disk/floppy_drive.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/fs_whole.h"
#include "services/messages.h"

namespace kv {
namespace {

constexpr int kSourceList = 445, kTargetList = 446;

// Ends with 1 once both letters are set. Cancelling, or confirming with an empty selection in
// either list, ends with 0.
class SystemDiskProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override {
    h.list_clear(kSourceList);
    int pick = 0, n = 0;
    for (int d = 0; d < 26; ++d) {
      if (!(g_drives.drive_flags[d] & 1)) continue;
      char b[8];
      std::snprintf(b, sizeof b, text(2611), 'A' + d);
      h.list_add(kSourceList, b);
      // The selection is a list position, not a drive number: with only A: and C: listed, C: is
      // position 1. Without C: the first drive is selected.
      if (d == 2) pick = n;
      ++n;
    }
    if (n) h.list_select(kSourceList, pick);
    floppy_fill_drive_list(h, kTargetList);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
      return;
    }
    if (id != 1) return;
    const int s = h.list_selection(kSourceList), t = h.list_selection(kTargetList);
    if (s < 0 || t < 0) {
      show_error(2010);
      h.end(0);
      return;
    }
    // The letter is read back from the first character of the list line, so the texts of both
    // lists must begin with it.
    source = h.list_item(kSourceList, s)[0];
    target = h.list_item(kTargetList, t)[0];
    h.end(1);
  }
  char source = 0, target = 0;
};

class InsertProc : public ui::DialogProc {
 public:
  explicit InsertProc(std::string line) : line_(std::move(line)) {}
  void init(ui::DialogHost& h) override { h.set_text(607, line_); }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 1 || id == 2) h.end(id == 1 ? 1 : 0);
  }

 private:
  std::string line_;
};

// True only when the person confirms; a dialog that fails to open counts as a refusal.
bool ask_insert(int n, char letter) {
  char b[kTextMax];
  std::snprintf(b, sizeof b, text(n), letter);
  InsertProc p(b);
  return run_dialog("DISKBOOT2", p) == 1;
}

std::string entry_line(int number, const uint8_t* e) {
  char b[kTextMax];
  // In a FAT directory a first byte of 0 marks an entry never used and 0xE5 a deleted one; both
  // are shown as free.
  if (e[0] == 0 || e[0] == 0xE5) {
    std::snprintf(b, sizeof b, text(2606), number);
    return b;
  }
  char name[12];
  std::memcpy(name, e, 11);
  name[11] = 0;
  // A name that really begins with 0xE5 is stored with 0x05, since 0xE5 would mean deleted.
  if (static_cast<uint8_t>(name[0]) == 0x05) name[0] = static_cast<char>(0xE5);
  // Attribute 0x10 is a directory and 0x08 a volume label; anything else is shown as a file.
  const int kind = (e[11] & 0x10) ? 2608 : (e[11] & 0x08) ? 2609 : 2607;
  std::snprintf(b, sizeof b, text(2610), number, name, text_str(kind).c_str());
  return b;
}

void show_root_in_use(const uint8_t* e0, const uint8_t* e1) {
  struct Proc : ui::DialogProc {
    std::string a, b;
    void init(ui::DialogHost& h) override {
      h.set_text(607, a);
      h.set_text(608, b);
    }
    void command(ui::DialogHost& h, int id, int) override {
      if (id == 1 || id == 2) h.end(0);
    }
  } proc;
  proc.a = entry_line(1, e0);
  proc.b = entry_line(2, e1);
  run_dialog("DISKBOOTERR", proc);
}

// A serial from the date and time of now, as DOS makes one when it formats.
uint32_t new_volume_serial() {
  NowFields n{};
  fs_now_fields(&n);
  // second2 counts pairs of seconds, hence the doubling: 20 minutes 30 seconds gives 0x141E, added
  // to month and day. The casts to 16 bits drop any carry.
  const uint16_t lo = static_cast<uint16_t>((n.day | n.month << 8) + (n.second2 * 2 | n.minute << 8));
  const uint16_t hi = static_cast<uint16_t>((n.hour << 8 | n.minute) + n.year + 1980);
  return uint32_t(hi) << 16 | lo;
}

// The entry is filled for the two system files only; COMMAND.COM gets a new one when it is created
// on the target.
struct SystemFile {
  std::string temp;      // the copy taken from the source
  uint8_t entry[32] = {};
  uint32_t size = 0;
  uint32_t clusters = 0;  // on the target
};

// Everything the command made, removed whatever the way out.
struct SystemDiskRun {
  DiskVolume source, target;
  std::vector<std::string> temps;
  bool progress = false;
  ~SystemDiskRun() {
    volume_close(source);
    volume_close(target);
    if (progress) progress_close();
    for (const auto& t : temps) fs_delete(t.c_str());
  }
};

bool name_is(const uint8_t* e, const char* n) { return std::memcmp(e, n, 11) == 0; }

int make_temp_copy(SystemDiskRun& run, const std::string& from, std::string& temp) {
  char buf[300];
  if (make_temp_name(buf)) {
    show_error(2012);
    return 1;
  }
  temp = buf;
  // Noted before the copy starts, so that a partly written file is deleted as well.
  run.temps.push_back(temp);
  uint64_t size = 0;
  return fs_copy_file(false, from.c_str(), temp.c_str(), &size);
}

// COMMAND.COM from its temporary copy onto the target, with the date and time of the
// source's entry. 0, or 1 after its message (2017, 2018, 2023).
int copy_command_com(const std::string& temp, const std::string& to, const FindRecord& entry) {
  WholeFile in;
  if (fs_open_whole(temp.c_str(), &in)) {
    show_error(2017);
    return 1;
  }
  const int out = fs_create(to.c_str());
  if (out < 0) {
    fs_close_whole(&in);
    show_error(2023);
    return 1;
  }
  std::vector<uint8_t> buf(32768);
  int failed = 0;
  while (!in.at_end() && !failed) {
    // A negative count is a read error. A write that takes fewer bytes than were read, as on a
    // full disk, is a failure too.
    const long long n = fs_read_whole(&in, buf.data(), buf.size());
    if (n < 0) {
      show_error(2018);
      failed = 1;
    } else if (fs_write(out, buf.data(), static_cast<unsigned>(n)) != n) {
      show_error(2023);
      failed = 1;
    }
  }
  fs_close_whole(&in);
  // Set while the file is still open and after the last write, which would otherwise change the
  // time again.
  if (!failed) fs_set_file_time(out, entry.time, entry.date);
  // The close can fail as well; its message is shown only if no earlier one was.
  if (fs_close(out) != 0 && !failed) {
    show_error(2023);
    failed = 1;
  }
  // No incomplete COMMAND.COM is left on the target.
  if (failed) fs_delete(to.c_str());
  return failed;
}

}  // namespace

void system_disk_command(int) {
  SystemDiskProc choice;
  if (run_dialog("DISKBOOT", choice) != 1) return;
  const char src = choice.source, dst = choice.target;
  if (!(g_drives.drive_flags[src - 'A'] & 2) && !ask_insert(2604, src)) return;

  SystemDiskRun run;
  progress_open(3748);
  run.progress = true;
  if (volume_open(run.source, kMaxSlots, src, 0)) return;
  uint8_t root[512], boot[512];
  // The first root sector is enough, as the system files must be its first two entries.
  if (read_sector(run.source, root_dir_sector(run.source), root) || read_sector(run.source, 0, boot)) return;
  // 0x29 marks an extended boot record. Its values may describe a hard disk, so drive number,
  // hidden sectors and the 32-bit sector total are zeroed, and label, file system type and serial
  // are replaced with ones for a floppy. The serial is stored low byte first.
  if (boot[38] == 0x29) {
    boot[36] = boot[37] = 0;
    std::memset(boot + 28, 0, 8);
    std::memcpy(boot + 43, "NO NAME    ", 11);
    std::memcpy(boot + 54, "FAT12   ", 8);
    const uint32_t serial = new_volume_serial();
    for (int k = 0; k < 4; ++k) boot[39 + k] = static_cast<uint8_t>(serial >> (8 * k));
  } else if (g_drives.drive_flags[src - 'A'] & 2) {
    // Without that mark, a source whose drive has flag 2 is refused; from another drive the boot
    // sector is taken as it stands.
    show_error(2100);
    return;
  }
  const char* names[3];
  // Directory names are 11 bytes, padded with spaces and without the dot. Both names must come
  // from the same pair and in this order.
  if (name_is(root, "IO      SYS") && name_is(root + 32, "MSDOS   SYS")) {
    names[0] = "IO.SYS", names[1] = "MSDOS.SYS";
  } else if (name_is(root, "IBMBIO  COM") && name_is(root + 32, "IBMDOS  COM")) {
    names[0] = "IBMBIO.COM", names[1] = "IBMDOS.COM";
  } else {
    show_error(2101);
    return;
  }
  names[2] = "COMMAND.COM";
  SystemFile files[3];
  for (int k = 0; k < 3; ++k) {
    const std::string from = std::string(1, src) + ":\\" + names[k];
    // All three files go to temporary copies first, because source and target may be the same
    // drive and the source disk is then taken out.
    if (make_temp_copy(run, from, files[k].temp)) return;
    if (k < 2) {
      std::memcpy(files[k].entry, root + 32 * k, 32);
      // The size is stored in bytes 28 to 31 of the entry, low byte first.
      files[k].size = uint32_t(root[32 * k + 28]) | uint32_t(root[32 * k + 29]) << 8 |
                      uint32_t(root[32 * k + 30]) << 16 | uint32_t(root[32 * k + 31]) << 24;
    }
  }
  FindRecord command_entry{};
  {
    const std::string cmd = std::string(1, src) + ":\\COMMAND.COM";
    // Mask 0x27 also finds the file when it is read-only, hidden or system. Its size serves the
    // space check, its date and time the final copy.
    if (fs_find_first(cmd.c_str(), 0x27, &command_entry) != 0) {
      show_error(2017);
      return;
    }
    files[2].size = command_entry.size;
  }
  // The source is finished with before the person is asked to change disks. Clearing the flag
  // keeps the destructor from closing the progress window twice.
  volume_close(run.source);
  progress_close();
  run.progress = false;
  if (!ask_insert(2605, dst)) return;

  progress_open(3749);
  run.progress = true;
  DiskSpace space{};
  fs_disk_space(dst - 'A' + 1, &space);
  // Drives count from 1 in this call; 0xFFFF is the DOS mark for an invalid drive.
  if (space.sectors_per_cluster == 0xFFFF) {
    show_error(2007);
    return;
  }
  DiskVolume& t = run.target;
  if (volume_open(t, kMaxSlots, dst, 0)) return;
  t.write_guard = kWriteGuardArmed;
  uint8_t troot[512], tboot[512];
  if (read_sector(t, root_dir_sector(t), troot) || read_sector(t, 0, tboot)) return;
  // A 0 in the first entry ends the directory, so the second needs no look. A deleted first entry
  // is accepted only if the second is free too; otherwise both are shown and nothing is written.
  const bool e0_free = troot[0] == 0, e0_deleted = troot[0] == 0xE5;
  const bool e1_free = troot[32] == 0 || troot[32] == 0xE5;
  if (!(e0_free || (e0_deleted && e1_free))) {
    progress_close();
    run.progress = false;
    show_root_in_use(troot, troot + 32);
    return;
  }
  uint32_t needed = 0;
  for (auto& f : files) {
    // Rounded up: 1025 bytes in clusters of 1024 need 2. COMMAND.COM counts in the total only,
    // since it may lie in scattered clusters.
    f.clusters = (f.size + t.bytes_per_cluster - 1) / t.bytes_per_cluster;
    needed += f.clusters;
  }
  // The two runs from cluster 2 must be free, and fit on the disk, before anything is
  // written: a refusal after the boot sector would leave a floppy that boots nothing.
  bool runs_free = files[0].clusters + files[1].clusters <= t.cluster_count;
  for (uint32_t c = 2; runs_free && c < 2 + files[0].clusters + files[1].clusters; ++c) {
    uint16_t e = 0;
    if (fat_get(t, c, e)) return;
    runs_free = e == 0;
  }
  if (space.free_clusters < needed || !runs_free) {
    show_error(2102);
    return;
  }
  WholeFile in[2];
  for (int k = 0; k < 2; ++k) {
    // Both copies are opened before the first write; if the second fails, the first is closed
    // again.
    if (fs_open_whole(files[k].temp.c_str(), &in[k])) {
      for (int j = 0; j < k; ++j) fs_close_whole(&in[j]);
      show_error(2017);
      return;
    }
  }
  // Bytes 11 to 27 describe the disk's layout, from bytes per sector to heads. The target keeps
  // its own, while the boot code around them comes from the source.
  std::memcpy(boot + 11, tboot + 11, 17);
  int failed = write_sector(t, 0, boot);
  uint32_t cluster = 2;
  for (int k = 0; k < 2 && !failed; ++k) {
    const uint32_t first = cluster;
    uint32_t sector = t.first_data_sector + (first - 2) * t.sectors_per_cluster;
    uint8_t piece[512];
    for (uint32_t left = files[k].size; left > 0 && !failed;) {
      // Clears the rest of a last partial sector: 1300 bytes are written as 512, 512 and 276
      // followed by zeros.
      std::memset(piece, 0, sizeof piece);
      const uint32_t want = left < 512 ? left : 512;
      if (fs_read_whole(&in[k], piece, want) != static_cast<long long>(want)) {
        show_error(2018);
        failed = 1;
        break;
      }
      failed = write_sector(t, sector++, piece);
      left -= want;
    }
    if (failed) break;
    uint8_t* e = troot + 32 * k;
    // Attributes, date and size stay those of the source; only the first cluster, in bytes 26 and
    // 27, is replaced.
    std::memcpy(e, files[k].entry, 32);
    e[26] = static_cast<uint8_t>(first), e[27] = static_cast<uint8_t>(first >> 8);
    // Chains the clusters in order: three from cluster 2 give 2 to 3, 3 to 4, and 4 marked 0xFFFF
    // as the end. The next file then starts at 5.
    for (uint32_t c = first; c < first + files[k].clusters && !failed; ++c)
      failed = fat_set(t, c, c + 1 == first + files[k].clusters ? 0xFFFF : static_cast<uint16_t>(c + 1));
    cluster = first + files[k].clusters;
  }
  fs_close_whole(&in[0]);
  fs_close_whole(&in[1]);
  // The root sector is written only after both files, so an earlier failure leaves the target's
  // directory as it was.
  if (!failed) failed = write_sector(t, root_dir_sector(t), troot);
  if (!failed) failed = volume_flush(t);
  volume_close(t);
  if (failed) return;
  // COMMAND.COM goes through the file system, not by sectors, so the volume is closed and the
  // buffers are flushed before it is created.
  flush_dos_buffers();
  const std::string cmd = std::string(1, dst) + ":\\COMMAND.COM";
  copy_command_com(files[2].temp, cmd, command_entry);
}

}  // namespace kv

// The disk image file commands: a disk into a new image file of the Source directory, an
// image file back onto a disk of its format, and a disk compared with an image file.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "disk/disk_copy.h"
#include "disk/disk_image_file.h"
#include "disk/disk_prompts.h"
#include "disk/disk_track_pass.h"
#include "disk/floppy_commands.h"
#include "panes/pane_model.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/names.h"

namespace kv {

namespace {

struct WindowGone {
  ~WindowGone() { g_disk_work.release(); }
};

// A file of the Source directory.
std::string source_file(const std::string& name) {
  const Pane& p = source_pane();
  std::string s(1, p.drive);
  s += ':';
  s += p.path;
  if (s.back() != '\\') s += '\\';
  return s + name;
}

// The drive dialog and the disk in the chosen drive, which must not hold the Source
// directory: 0, or 1 (shown).
int choose_disk(int title) {
  if (!drive_dialog(title)) return 1;
  if (source_pane().drive == g_floppy.drive_letter) {
    show_error(3534);
    return 1;
  }
  return floppy_identify(g_floppy) != 0 || floppy_set_media(g_floppy) != 0 ? 1 : 0;
}

// The image file chosen in FILEDISK, opened and its header read: 0 with its capacity in
// `kb`, or 1 (shown).
int open_image(int title, unsigned how, DiskDataFile& f, uint16_t& kb) {
  std::string name;
  if (!choose_image_file(title, name)) return 1;
  const std::string path = source_file(name);
  f.keep = true;  // the person's file: never deleted
  if (fs_open_whole_with(path.c_str(), how, &f.in) != 0) {
    show_error(fs_failure_text(2017));
    return 1;
  }
  f.path = path;
  DiskImageHeader h{};
  if (fs_read_whole(&f.in, h.magic, kImageMagicSize) != kImageMagicSize) {
    show_error(2018);
    return 1;
  }
  if (!image_header_has_magic(h)) {
    show_error(3535);
    return 1;
  }
  if (fs_read_whole(&f.in, h.capacity_kb, 2) != 2) {
    show_error(2018);
    return 1;
  }
  kb = image_header_capacity(h);
  return 0;
}

// Steps common to image to disk and image compare, up to the image opened on a disk of
// its capacity: 0, or 1 (shown).
int prepare_image_run(int title, const char* different, unsigned how, DiskDataFile& f,
                      uint16_t& kb) {
  const Pane& p = source_pane();
  if (pane_check_state(p)) return 1;
  if (p.files + p.dirs == 0) {
    show_error(2066);
    return 1;
  }
  if (choose_disk(title)) return 1;
  if (open_image(title, how, f, kb)) return 1;
  if (kb != g_floppy.capacity_kb) {
    show_capacities(different, kb, g_floppy.capacity_kb);
    return 1;
  }
  return 0;
}

void end_image_pass(PassEnd e) {
  if (e == PassEnd::Cancelled) show_note(2089);
  if (e == PassEnd::Done) g_disk_work.finish();
}

}  // namespace

void disk_to_image_command(int) {
  start_disk_command();
  if (pane_check_state(source_pane())) return;
  if (choose_disk(3555)) return;
  char name[kNameLen + 1] = {0}, ext[kExtLen + 1] = {0};
  if (!ask_name(text(3556), name, ext)) return;
  const std::string path = source_file(std::string(name) + (ext[0] ? "." : "") + ext);
  FindRecord rec{};
  if (fs_find_first(path.c_str(), 0x37, &rec) == 0) {
    show_error(2029);
    return;
  }
  WindowGone gone;
  DiskDataFile f;
  // Made exclusively: a file of that name that came meanwhile is never replaced (nor deleted).
  f.out = fs_create_new(path.c_str());
  if (f.out < 0) {
    show_error(fs_failure_text(2022));
    return;
  }
  f.path = path;
  const DiskImageHeader h = image_header_for(g_floppy.capacity_kb);
  if (fs_write(f.out, &h, sizeof h) != static_cast<long>(sizeof h)) {
    show_error(2023);
    return;
  }
  const PassEnd e = pass_disk_to_file(3557, g_floppy, f);
  if (e == PassEnd::Cancelled) show_note(2089);
  if (e != PassEnd::Done) return;
  f.keep = true;
  DirEntry entry;
  make_placeholder(entry, name, ext, false);
  note_source_entry(entry, true);
  g_disk_work.finish();
}

void image_to_disk_command(int) {
  start_disk_command();
  WindowGone gone;
  DiskDataFile f;
  uint16_t kb = 0;
  if (prepare_image_run(3558, "DISKUPU", 0, f, kb)) return;
  // The whole image must be there before the first track is written: a short image would
  // leave the disk half one disk and half another.
  if (f.in.size != image_file_size(kb)) {
    show_error(f.in.size < image_file_size(kb) ? 2018 : 3535);
    return;
  }
  end_image_pass(pass_file_to_disk(3559, g_floppy, f, FromFile{}));
}

void image_compare_command(int) {
  std::unique_ptr<uint8_t[]> second(new (std::nothrow) uint8_t[kTrackBufferSize]);
  if (!second) {
    show_error(2044);
    return;
  }
  start_disk_command();
  WindowGone gone;
  DiskDataFile f;
  uint16_t kb = 0;
  if (prepare_image_run(3560, "DISKUPU2", dos::kReadFromMedium | dos::kReadKeepAccessTime, f, kb))
    return;
  end_image_pass(pass_compare_with_file(3561, g_floppy, f, second.get(), FromFile{}));
}

}  // namespace kv

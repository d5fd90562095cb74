#include "disk/disk_copy.h"

#include <memory>
#include <new>

#include "disk/disk_prompts.h"
#include "disk/disk_track_pass.h"
#include "disk/floppy_commands.h"
#include "disk/disk_volume.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {

namespace {

// Whatever way a command ends, its window is let go.
struct WindowGone {
  ~WindowGone() { g_disk_work.release(); }
};

// The temporary disk file: named (never on the floppy being read), created empty.
int make_disk_temp(DiskDataFile& f) {
  char buf[300];
  if (make_temp_name(buf) != 0) {
    show_error(2022);
    return 1;
  }
  f.path = buf;
  if ((f.path[0] & ~0x20) == g_floppy.drive_letter && f.path[1] == ':') {
    show_error(2068);
    return 1;
  }
  return 0;
}

// The start common to copy and compare: the chosen disk read into the temporary file. 0 with its capacity in `kb`, or 1 (shown) and the command ends.
int read_first_disk(int title, int reading_title, DiskDataFile& f, uint16_t& kb) {
  if (!drive_dialog(title)) return 1;
  if (make_disk_temp(f)) return 1;
  if (floppy_identify(g_floppy) != 0 || floppy_set_media(g_floppy) != 0) return 1;
  kb = g_floppy.capacity_kb;
  f.out = fs_create(f.path.c_str());
  if (f.out < 0) {
    show_error(fs_failure_text(2022));
    return 1;
  }
  const PassEnd e = pass_disk_to_file(reading_title, g_floppy, f);
  g_disk_work.release();
  if (e == PassEnd::Cancelled) show_note(2089);
  if (e != PassEnd::Done) return 1;
  beep();
  return 0;
}

// The disk now in the drive, identified for a target pass: 0, or 1 back to the prompt.
int next_disk_of(uint16_t kb, const char* different) {
  if (floppy_identify(g_floppy) != 0 || floppy_set_media(g_floppy) != 0) return 1;
  if (g_floppy.capacity_kb != kb) {
    show_capacities(different, kb, g_floppy.capacity_kb);
    return 1;
  }
  return 0;
}

// After a target pass: the window's end, and whether the command goes on to the prompt.
bool after_target_pass(PassEnd e, DiskDataFile& f) {
  f.close_in();
  if (e == PassEnd::Done) g_disk_work.finish();
  g_disk_work.release();
  return e != PassEnd::Fatal;
}

}  // namespace

void start_disk_command() {
  flush_dos_buffers();
  g_floppy = FloppyDrive{};
}

void disk_copy_command(int) {
  start_disk_command();
  WindowGone gone;
  DiskDataFile f;
  uint16_t source_kb = 0;
  if (read_first_disk(3565, 3566, f, source_kb)) return;
  g_floppy.option_a = 0;
  g_floppy.option_b = 1;
  while (ask_copy_target(g_floppy)) {
    show_note(0);
    if (g_floppy.option_a) {
      g_floppy.capacity_kb = source_kb;
      floppy_geometry_of(g_floppy);
      if (floppy_set_media(g_floppy) != 0) continue;
    } else if (next_disk_of(source_kb, "DISKCOPYDIFF")) {
      continue;
    }
    if (fs_open_whole(f.path.c_str(), &f.in) != 0) {
      show_error(2017);
      break;
    }
    FromFile how;
    how.short_read_text = 2023;
    how.format = g_floppy.option_a != 0;
    how.new_serial = g_floppy.option_b != 0;
    if (!after_target_pass(pass_file_to_disk(3567, g_floppy, f, how), f)) return;
  }
}

void disk_compare_command(int) {
  std::unique_ptr<uint8_t[]> second(new (std::nothrow) uint8_t[kTrackBufferSize]);
  if (!second) {
    show_error(2044);
    return;
  }
  start_disk_command();
  WindowGone gone;
  DiskDataFile f;
  uint16_t first_kb = 0;
  if (read_first_disk(3562, 3563, f, first_kb)) return;
  while (ask_compare_disk(g_floppy)) {
    show_note(0);
    if (next_disk_of(first_kb, "DISKCOMPDIFF")) continue;
    if (fs_open_whole(f.path.c_str(), &f.in) != 0) {
      show_error(2017);
      break;
    }
    FromFile how;
    how.short_read_text = 2023;
    if (!after_target_pass(pass_compare_with_file(3564, g_floppy, f, second.get(), how), f))
      return;
  }
}

}  // namespace kv

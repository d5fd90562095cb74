/*
 * Brings the program up in a fixed order, runs its loop and takes it down again. program_run sets
 * the backend and calls startup, which loads the DOS machine, checks version, directory and
 * tables, and then leads the registered hooks through their resource, load and window steps. The
 * first step that fails ends the start and its number is returned. shutdown is guided by the
 * window and timer flags, so it also serves a start that got only part of the way.
 */
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fileops/step_engine.h"
#include "panes/choosers.h"
#include "panes/pane_model.h"
#include "platform/dos/machine.h"
#include "platform/dos/start_media.h"
#include "platform/machine_setup.h"
#include "platform/picture_window.h"
#include "platform/script.h"
#include "platform/ui.h"
#include "shell/command_table.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"
#include "services/profile.h"
#include "shell/app_state.h"
#include "shell/main_handler.h"
#include "shell/startup_hooks.h"
#include "shell/title_clock.h"
#include "shell/wiring.h"

namespace kv {
namespace {

constexpr const char* kSection = "Kestrelvane 2.xx";
constexpr int kValueBuffer = 175;

std::unique_ptr<dos::Machine> g_machine;
MainHandler g_handler;
bool g_window_made = false;
bool g_timers_started = false;

// A failure after the installation checks: a warning box captioned 3673.
int fail_box(int n) {
  // Without a backend the box is left out, but the clean-up and the returned number stay the same.
  if (ui::Backend* b = ui::backend()) {
    b->beep();
    b->message_box(text_str(3673), text_str(n), ui::kBoxIconWarning);
  }
  shutdown();
  return n;
}

// The modeless dialogs and standard dialogs start-up checks before it goes on.
const char* const kRequiredDialogs[] = {"INFOBOX", "REQ01",  "REQ02",   "EXISTS",
                                        "GETNAME", "INSDISK", "ALTDISK", "KVINFO",
                                        "NOHDC",   "WORKINFO", "FKTEXIT", "BFNAME"};

// Makes a default machine when the folder holds none, loads it and mounts the requested media in
// order. Returns 0, 1 for a machine that cannot be had, or kStartBadMedium; the reason goes to
// stderr. The drive letters come back in the order of the request.
int load_machine(const StartRequest& request, std::vector<char>& letters) {
  std::string folder = setup::machine_folder();
  std::string why;
  if (!setup::machine_exists(folder)) {
    if (setup::create_default_machine(folder, startup_floppy_formatter(), why) != 0) {
      std::fprintf(stderr, "kestrelvane: %s\n", why.c_str());
      return 1;
    }
  }
  g_machine = std::make_unique<dos::Machine>();
  if (g_machine->load(folder, why) != 0) {
    std::fprintf(stderr, "kestrelvane: machine %s: %s\n", folder.c_str(), why.c_str());
    return 1;
  }
  dos::Machine::set_current(g_machine.get());
  // The command line's images and folders, for this run only.
  letters.clear();
  for (const std::string& path : request.media) {
    char letter = 0;
    if (dos::mount_start_medium(*g_machine, path, letter, why) != 0) {
      std::fprintf(stderr, "kestrelvane: cannot mount '%s': %s\n", path.c_str(), why.c_str());
      // The current pointer is cleared before the object goes, so that it does not refer to a
      // destroyed machine.
      dos::Machine::set_current(nullptr);
      g_machine.reset();
      return kStartBadMedium;
    }
    letters.push_back(letter);
  }
  return 0;
}

}  // namespace

int startup(const StartRequest& request) {
  wire_program();
  std::vector<char> letters;
  // A bad medium keeps its own code because program_run turns it into exit status 2; other machine
  // failures become 2091 and so status 1.
  if (int r = load_machine(request, letters); r != 0) return r == kStartBadMedium ? r : 2091;

  // 1. The two switches of the private profile.
  char value[kValueBuffer];
  const std::string ini = windows_file("kstvane.ini");
  get_private_profile_string(kSection, "kv2intern", "", value, kValueBuffer, ini.c_str());
  // Compared at once, since the next read reuses the buffer. This switch is on only for exactly
  // "1", while the design switch below is off only for exactly "0"; with both entries missing,
  // intern is false and design3d true.
  g_app.intern = std::strcmp(value, "1") == 0;
  get_private_profile_string(kSection, "kv2design", "", value, kValueBuffer, ini.c_str());
  // The colours-distinct flag from the screen's button face and shadow.
  if (ui::Backend* b = ui::backend()) {
    g_app.colours_distinct = ui::colours_distinct(b->metrics());
    b->set_colours_distinct(g_app.colours_distinct);
  }
  g_app.design3d = std::strcmp(value, "0") != 0;
  ui::register_picture_window(g_app.colours_distinct);

  // 3. The DOS version.
  uint16_t v = fs_dos_version();
  // The major number is in the low byte: 0x1403 is 3.20 and passes, 0x0A03 is 3.10 and is refused.
  int major = v & 0xFF, minor = v >> 8;
  if (major < 3 || (major == 3 && minor < 20)) return fail_box(2070);

  // 5. The installation directory and the table file.
  get_private_profile_string(kSection, "kv2dir", "", value, kValueBuffer, ini.c_str());
  if (!value[0]) {
    show_error(2091);
    return 2091;
  }
  set_install_dir(value);
  {
    std::string path = program_file("kstdata2.bin");
    int h = fs_open_read(path.c_str());
    if (h == -1) {
      show_error(2017);
      return 2017;
    }
    long long n = fs_read_huge(h, g_app.tables, kTableFileSize);
    fs_close(h);
    // A short read and tables that fail the check both give 2018; 2017 is kept for a file that
    // cannot be opened.
    if (n < kTableFileSize || !startup_tables_valid(g_app.tables)) {
      show_error(2018);
      return 2018;
    }
    g_app.tables_loaded = true;
  }

  // 6. Resources.
  for (const char* d : kRequiredDialogs)
    if (!ui::find_dialog(d)) return fail_box(2076);
  if (!has_text(3672)) return fail_box(2076);
  // The resources of all hooks are read before the first load step runs, so a missing one stops
  // the start before options or drives are touched.
  for (auto& hook : startup_hooks())
    if (hook.resources && hook.resources() != 0) return fail_box(2076);

  // 7. Drives, program menu, options, groups, [intl], clock.
  scan_drives();
  for (auto& hook : startup_hooks())
    if (hook.load) hook.load();

  // 8. The main window.
  ui::Backend* b = ui::backend();
  if (!b || !b->create_main_window(text_str(3672), &g_handler)) return fail_box(2072);
  // From here on a failure has a window to destroy; shutdown reads this flag.
  g_window_made = true;
  update_title();

  // 9. Panes and toolbox.
  for (auto& hook : startup_hooks())
    if (hook.window && hook.window() != 0) return fail_box(2073);
  // The drives of the command line in the panes, as if picked from their drive buttons.
  for (size_t k = 0; k < letters.size() && k < 2; ++k)
    pane_set_drive(k == 0 ? source_pane() : target_pane(), letters[k]);

  // 10. Timers.
  if (!b->start_timer(ui::kTimerWake, 20) || !b->start_timer(ui::kTimerClock, 5000))
    return fail_box(2074);
  g_timers_started = true;
  return 0;
}

void shutdown() {
  ui::Backend* b = ui::backend();
  progress_close();
  if (b && g_timers_started) {
    b->stop_timer(ui::kTimerClock);
    b->stop_timer(ui::kTimerWake);
  }
  g_timers_started = false;
  // Saving comes while the main window still exists, releasing after it has gone. A hook whose
  // save step needs the window relies on this order.
  for (auto& hook : startup_hooks())
    if (hook.save) hook.save();
  if (b && g_window_made) b->destroy_main_window();
  // Reset so that a further call does not destroy the window twice.
  g_window_made = false;
  for (auto& hook : startup_hooks())
    if (hook.release) hook.release();
  clear_steps();
  g_app.tables_loaded = false;
  dos::Machine::set_current(nullptr);
  g_machine.reset();
}

int program_run(ui::Backend& backend, const StartRequest& request) {
  ui::set_backend(&backend);
  ui::set_command_name_lookup(command_number_named);
  // An empty KV_SCRIPT counts as unset.
  if (const char* s = std::getenv("KV_SCRIPT"); s && *s) {
    std::string why;
    if (!ui::script().load_file(s, why)) {
      std::fprintf(stderr, "kestrelvane: script: %s\n", why.c_str());
      ui::set_backend(nullptr);
      return 2;
    }
  }
  int r = startup(request);
  if (r != 0) {
    ui::set_backend(nullptr);
    // The message number does not leave the program: the exit status is 2 for a bad medium and 1
    // for any other failed start.
    return r == kStartBadMedium ? 2 : 1;
  }
  int code = backend.run_loop();
  // Runs before the backend is taken away, because it stops the timers and destroys the window
  // through it.
  shutdown();
  ui::set_backend(nullptr);
  // A script that named a control its dialog lacks did not do what it says.
  if (code == 0 && ui::binding_errors() > 0) code = 1;
  return code;
}

}  // namespace kv

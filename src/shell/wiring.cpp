/*
 * Joins the folders by handing functions of one to the pointers, settings and hooks of another,
 * then registers the start-up hooks. Option values are passed as small callbacks that read the
 * shared records when called. The hooks for the work window lead back to the menus, the title and
 * the main view, so a change of kind updates all three.
 */
#include "shell/wiring.h"

#include <string>

#include "disk/binary_editor.h"
#include "disk/floppy_format.h"
#include "disk/hex_window.h"
#include "fileops/copy_commands.h"
#include "fileops/fileops_commands.h"
#include "fileops/work_window.h"
#include "packer/data_tables.h"
#include "packer/pack_command.h"
#include "platform/disk_changer.h"
#include "platform/script.h"
#include "programs/program_menu.h"
#include "platform/dos/fat_drives.h"
#include "recovery/recovery_commands.h"
#include "search/groups.h"
#include "search/search_commands.h"
#include "services/dialogs.h"
#include "services/file_select_dialog.h"
#include "services/fs.h"
#include "shell/app_state.h"
#include "shell/command_table.h"
#include "shell/config_file.h"
#include "shell/dispatcher.h"
#include "shell/main_handler.h"
#include "shell/main_view.h"
#include "shell/menus.h"
#include "shell/menus_wiring.h"
#include "shell/options.h"
#include "shell/options_intl.h"
#include "shell/startup_hooks.h"
#include "programs/programs_commands.h"
#include "shell/title_clock.h"
#include "viewing/text_editor.h"
#include "viewing/viewing_commands.h"

namespace kv {
namespace {

int format_default_floppy(const std::string& path, std::string& why) {
  return dos::fat_format_image(path, 0, "", why);  // 1.44 MB
}

// The validator answers 0 for good tables while the start-up check expects true, hence the
// comparison.
bool tables_valid(const uint8_t* t) { return packer::validate_lzhuf_tables(t) == 0; }

}  // namespace

void wire_program() {
  ui::set_command_name_lookup(command_number_named);
  set_startup_floppy_formatter(format_default_floppy);
  set_startup_tables_check(tables_valid);
  set_file_select(file_select_dialog);
  set_disk_changer(dos::run_disk_changer);
  register_group_filter();
  wire_menus();
  fileops_commands_init();
  register_show("work", show_work_window);
  recovery_init();
  FileCommandSettings files;
  files.from_cursor = dispatch_single_entry;
  // These lambdas read g_options at each call. The options are loaded by a hook registered further
  // down, so values copied here would be those from before the load.
  files.confirm_all = [] { return g_options.confirm_all != 0; };
  files.confirm_each = [] { return g_options.confirm_each != 0; };
  files.recovery = [] { return g_options.recovery != 0; };
  set_file_command_settings(files);
  packer::wire_packer_commands({g_app.tables, dispatch_single_entry});
  set_floppy_options_source([] {
    FloppyOptions o;
    o.format_full_init = g_options.format_full != 0;
    o.verify_525 = g_options.check_525 != 0;
    o.verify_35 = g_options.check_35 != 0;
    o.prefer_high_density = g_options.high_density != 0;
    o.erase_first_track_only = g_options.erase_first_track != 0;
    return o;
  });
  wire_search_commands(dispatch_single_entry);
  wire_program_commands([] { return g_app.intern; });
  wire_viewing_commands(dispatch_single_entry, [] { return int(g_options.tab_width); });
  // The work window: its kind, menu and accelerators, the title, its place over the panes
  // and the main view that shows it.
  WorkWindowHooks work;
  // The kind is stored first because update_title reads it from g_app. Kind 3692, for example,
  // installs that work menu and gives message 3671, " - " and message 3692 as the title (unless
  // minimised); kind 0 brings the main menu back.
  work.kind_changed = [](int kind) {
    g_app.work_kind = kind;
    if (kind) install_work_menu(kind, false);
    else install_main_menu();
    update_title();
    main_view_layout();
  };
  work.place = [] { return main_view_layout_now().work; };
  // The display argument is ignored: showing and restoring both redraw the main view.
  work.show = [](const ui::WorkWindowDisplay&) { main_view_redraw(); };
  work.restore = [] { main_view_redraw(); };
  work.built = command_built;
  set_work_window_hooks(work);
  set_program_item_setter(set_program_menu_item);
  wire_text_editor(dispatch_single_entry);
  set_editor_menu_hook([](bool editing) { install_work_menu(3692, editing); });
  wire_binary_editor(dispatch_single_entry);
  set_hex_colour_source([] { return g_app.colours_distinct; });
  set_minimise_on_launch([] { return g_options.minimise_on_run != 0; });
  // The values are name, load, window, save and release, in that order; null leaves a stage empty,
  // and resources keeps its null default. Since add_startup_hook replaces by name, registering
  // these again would not double them.
  add_startup_hook({"programs", [] {
                      load_program_menu();
                      update_program_menu_items();
                    }, nullptr, nullptr, nullptr});
  add_startup_hook({"options", [] { config_load(true); }, nullptr,
                    [] { config_save_if_changed(); }, nullptr});
  add_startup_hook({"groups", [] { load_groups(); }, nullptr, nullptr, nullptr});
  add_startup_hook({"intl", [] { load_intl_format(); }, nullptr, nullptr, nullptr});
  // Recovery was initialised directly above, so its hook carries only the release half.
  add_startup_hook({"recovery", nullptr, nullptr, nullptr, [] { recovery_shutdown(); }});
  main_view_wire();
}

}  // namespace kv

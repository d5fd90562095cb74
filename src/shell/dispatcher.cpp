/*
 * Turns a number from a menu, key or button into one handler call. A toolbox number is first
 * mapped to its slot's command, which must then have a main-view row, be allowed at the current
 * level and have a handler; the first test that fails ends the dispatch with its own outcome and
 * no pane update. While the handler runs, a shared record tells it how it was called, and the pane
 * updates follow.
 */
#include "shell/dispatcher.h"

#include <cctype>

#include "panes/pane_model.h"
#include "services/messages.h"
#include "shell/app_state.h"
#include "shell/command_table.h"
#include "shell/main_handler.h"
#include "shell/menus.h"
#include "shell/user_level.h"

namespace kv {
namespace {

PaneWindowHooks& hooks() {
  static PaneWindowHooks h;
  return h;
}

// The command being run.
struct Running {
  bool single_entry = false;
  int pane = 0;
};
Running& running() {
  static Running r;
  return r;
}

// Case is ignored, so drive 'c' matches 'C'. A pane whose drive is 0 matches nothing, and bytes
// after the terminating NUL are not compared.
bool same_directory(const Pane& a, const Pane& b) {
  if (!a.drive || std::toupper(static_cast<unsigned char>(a.drive)) !=
                      std::toupper(static_cast<unsigned char>(b.drive)))
    return false;
  for (size_t i = 0; i < sizeof a.path; ++i) {
    unsigned char x = static_cast<unsigned char>(a.path[i]);
    unsigned char y = static_cast<unsigned char>(b.path[i]);
    if (std::toupper(x) != std::toupper(y)) return false;
    if (!x) return true;
  }
  return true;
}

}  // namespace

int toolbox_slot_command(int slot) {
  if (slot < 0 || slot >= kToolboxSlots) return -1;
  // If two rows name the same slot, the first one wins.
  for (const CommandRow& r : command_rows())
    if (r.slot == slot) return r.id;
  return -1;
}

int toolbox_command(int id) {
  // For example, 20005 becomes the command of slot 5, while 9093 comes back unchanged.
  if (id < kToolboxFirst || id > kToolboxLast) return id;
  return toolbox_slot_command(id - kToolboxFirst);
}

bool toolbox_slot_barred(int slot) {
  int c = toolbox_slot_command(slot);
  return c > 0 && !command_allowed(c);
}

int toolbox_help_line(int slot) {
  int c = toolbox_slot_command(slot);
  if (c <= 0 || toolbox_slot_barred(slot) || !command_built(c)) return 0;
  return menu_help_line(c);
}

int menu_help_line(int id) {
  const CommandRow* r = command_row(id);
  return r ? r->help : 0;
}

// Below expert, a command whose lowest level is 2 is refused at level 1 and allowed at 2; a
// negative lowest level means no limit.
bool command_allowed_at(int command, int level) {
  if (level >= kLevelExpert) return true;
  int min = main_menu_level_of(command);
  return min < 0 || min <= level;
}

int command_allowed(int command) { return command_allowed_at(command, current_user_level()) ? 1 : 0; }

bool command_syncs_panes(int command) {
  const CommandRow* r = command_row(command);
  return r && r->sync_target;
}

bool main_view_command(int command) { return command_row(command) && !work_window_command_number(command); }

void set_pane_window_hooks(const PaneWindowHooks& h) { hooks() = h; }

DispatchResult dispatch_main_command(int id, bool single_entry) {
  DispatchResult r;
  r.command = id;
  const PaneWindowHooks& h = hooks();

  // 1. Both panes must exist, and the one under the cursor must have been painted since the
  // layout last changed.
  if (h.exist && !h.exist()) {
    r.outcome = DispatchOutcome::kNoPanes;
    return r;
  }
  r.pane = h.under_mouse && h.under_mouse() == 1 ? 1 : 0;
  if (h.painted && !h.painted(r.pane)) {
    r.outcome = DispatchOutcome::kNotPainted;
    return r;
  }

  // 2. A toolbox button clears the message line, gives the focus back and becomes its
  // slot's command.
  if (id >= kToolboxFirst && id <= kToolboxLast) {
    show_note(0);
    if (h.focus_back) h.focus_back();
    r.command = toolbox_command(id);
    if (r.command < 0) {
      r.outcome = DispatchOutcome::kEmptySlot;
      return r;
    }
  }
  const int c = r.command;
  // Tested before the level, because command_allowed lets a number found in no menu through. A
  // slot whose row belongs to a work window also ends here.
  if (!main_view_command(c)) {
    r.outcome = DispatchOutcome::kUnknown;
    return r;
  }

  // 3. The level rule.
  if (!command_allowed(c)) {
    r.outcome = DispatchOutcome::kBarred;
    return r;
  }

  // 4. The code that serves it.
  CommandFn fn = command_handler(c);
  if (!fn) {
    r.outcome = DispatchOutcome::kNotBuilt;
    return r;
  }
  {
    // If the handler dispatches another command, restoring the saved record gives the outer one
    // its own pane and single_entry back.
    Running saved = running();
    running() = Running{single_entry, r.pane};
    fn(c);
    running() = saved;
  }
  r.outcome = DispatchOutcome::kRan;

  // 5. The Target pane on the Source pane's directory shows the Source listing.
  if (command_syncs_panes(c) && same_directory(source_pane(), target_pane()))
    r.target_synced = target_from_source() == 0;

  // 6. Back in the main view, both panes are brought up to date.
  if (g_app.work_kind == 0) {
    // work_kind is read after the handler has run, so a command that leaves a work window open
    // skips this refresh.
    pane_refresh_both();
    r.panes_refreshed = true;
  }
  return r;
}

bool dispatch_single_entry() { return running().single_entry; }

int dispatch_pane() { return running().pane; }

}  // namespace kv

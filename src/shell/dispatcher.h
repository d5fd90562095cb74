// The main-view command dispatcher: which commands a user level may run, the toolbox slots,
// the help line of a command, and the way from a command number to the code that serves it
// with the pane updates that follow.
#pragma once

namespace kv {

// Toolbox buttons: button k (0 to 53) sends 20000 + k and stands for the command of slot k.
constexpr int kToolboxFirst = 20000;
constexpr int kToolboxSlots = 54;
constexpr int kToolboxLast = kToolboxFirst + kToolboxSlots - 1;

// The command of toolbox slot k (the command table's slot column), or -1 for an empty slot
// or a number out of range.
int toolbox_slot_command(int slot);
// A toolbox number becomes its slot's command (-1 for an empty slot); others stay as they are.
int toolbox_command(int id);
// The button of slot k shows the barred face at the current level.
bool toolbox_slot_barred(int slot);
// The help line under the mouse over slot k: its command's, or 0 for an empty slot, a barred
// command or one not built yet.
int toolbox_help_line(int slot);

// The help line of a highlighted menu item: the command table's help column (0: none).
int menu_help_line(int id);

// 0 when the command is barred at the current user level, else 1: it is barred when the
// level is not expert, the command is an item of the expert menu and not of the level's
// menu. Commands in no menu are never barred.
int command_allowed(int command);
bool command_allowed_at(int command, int level);

// The commands after which the Target pane takes a copy of the Source pane's listing when
// both panes show the same directory (the command table's sync column).
bool command_syncs_panes(int command);
// True for a number the main view knows as a command: a row of the command table that is
// not a work window's own command.
bool main_view_command(int command);

// What the pane windows tell the dispatcher. Without them both panes count as existing and
// painted, and the Source pane as the one under the mouse.
struct PaneWindowHooks {
  bool (*exist)() = nullptr;           // both pane windows are made
  int (*under_mouse)() = nullptr;      // 1 when the mouse lies in the Target pane's list area
  bool (*painted)(int pane) = nullptr; // painted since the last layout change (0 Source, 1 Target)
  void (*focus_back)() = nullptr;      // give the keyboard focus back to the main window
};
void set_pane_window_hooks(const PaneWindowHooks& h);

enum class DispatchOutcome {
  kNoPanes,      // a pane window does not exist: nothing happened
  kNotPainted,   // the pane under the cursor was not painted since the layout changed
  kEmptySlot,    // a toolbox number of an empty slot
  kBarred,       // barred at the current level: ignored without a message
  kUnknown,      // no command has this number
  kNotBuilt,     // a command whose code is not part of this program yet: nothing happened
  kRan,          // the command ran
};

struct DispatchResult {
  DispatchOutcome outcome = DispatchOutcome::kUnknown;
  int command = 0;              // the command after the toolbox mapping
  int pane = 0;                 // the pane under the cursor (0 Source, 1 Target)
  bool target_synced = false;   // the Target pane took a copy of the Source listing
  bool panes_refreshed = false; // both panes were refreshed (main view shown afterwards)
};

// Runs a main-view command: menu item, accelerator, toolbox button, pane button or quick
// command box (`single_entry` set: the command works on the entry under the cursor).
DispatchResult dispatch_main_command(int id, bool single_entry);

// While a command runs: whether it came from a quick command box, and the pane under the
// cursor when it was dispatched (the cursor keys and Enter work on it).
bool dispatch_single_entry();
int dispatch_pane();

}  // namespace kv

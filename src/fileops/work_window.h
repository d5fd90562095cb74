// The work window that covers the panes while a command runs: the report family (header
// lines, name box and the newest report lines), the view family (lines kept in the view
// store, scrolled, selected) and the editor hosts. It describes itself as a
// ui::WorkWindowDisplay; the main view shows that instead of the panes.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "platform/main_view.h"

namespace kv {

enum WorkFamily : int {
  kFamilyNone = 0,
  kFamilyReport = 1,   // file operations and the packer
  kFamilyView = 2,     // views, analyses and result lists
  kFamilyEditor = 3,   // the text editor (edit control)
  kFamilyHex = 4,      // binary and disk editors (hex view)
};

// What the shell and the main view do for the work window. Every hook may be left empty.
struct WorkWindowHooks {
  // The work-window kind changed (title number, 0 = back to the main view): the shell
  // keeps it in its state, switches menu and accelerators and sets the title.
  void (*kind_changed)(int kind) = nullptr;
  // The window's place over the panes (client coordinates of the main window).
  ui::Rect (*place)() = nullptr;
  // Shows the main view with this work window in place of panes and toolbox.
  void (*show)(const ui::WorkWindowDisplay& work) = nullptr;
  // The panes are shown again (after the window closed).
  void (*restore)() = nullptr;
  // The command has a handler (the shell's command table); without the hook every command
  // counts as built. A window never enables the menu item of a command not built.
  bool (*built)(int command) = nullptr;
};
void set_work_window_hooks(const WorkWindowHooks& h);
// True when the command of a work window's menu item has a handler.
bool work_command_built(int command);

int work_family(int title);
// 0, 1 or 2 header lines of a report-family title.
int report_header_lines(int title);

// Opens the window of a command (title = string number 3680-3712). 0, or 2012 after
// showing it (nothing is left open then).
int open_report_window(int title);
void close_report_window();
bool work_window_open();
int work_window_title();

// The line protocol.
enum : int {
  RW_SETSOURCE = 0x400,
  RW_SETTARGET = 0x401,
  RW_SETITEM = 0x402,
  RW_ADDLINE = 0x403,
  RW_REPLACELINE = 0x404,
};
// wparam = indent * 256 + style, text ANSI.
void report_message(int msg, int wparam, const char* text);

void report_set_source(const std::string& ansi);
void report_set_target(const std::string& ansi);
void report_set_item(const std::string& ansi);   // 12 blanks clear the name box
void report_add_line(int indent, int style, const std::string& ansi);
void report_replace_line(int indent, int style, const std::string& ansi);
void report_text(int n);                          // plain line of string n
void report_plain(const std::string& ansi);
void report_rule(int style);                      // 4 single, 5 double, 6 dotted

// The source header (Source pane path) and the target header (Target pane path).
void report_source_header();
void report_target_header();

// The window's size changed (client area of the main window); the next paint recomputes.
void work_window_size_changed();
// The editor hosts (text editor, hex views) describe their contents themselves: the
// function fills rows, fonts and scroll bars of the description the window laid out.
using WorkDescribeFn = void (*)(ui::WorkWindowDisplay& d);
void set_work_describer(int family, WorkDescribeFn fn);

// Describes the window and shows it.
void work_window_paint();
// A change of the report's lines, headers or name box: painted at once outside a step; while
// steps run, at most every few hundredths of a second, and whatever waits is painted when
// the steps stop and before a dialog or a message pump can show the window.
void work_window_paint_soon();
// Paints a change that waits, if any.
void work_window_paint_waiting();
// The description as it stands (tests look at it through the backend as well).
ui::WorkWindowDisplay work_window_display();

// The stored lines of the report family, oldest first (indent, style, text).
struct StoredLine {
  int indent;
  int style;
  std::string text;
};
std::deque<StoredLine> report_lines();
int report_line_capacity();

// The window's per-instance state (the window words).
struct WorkState {
  int title = 0;
  int family = kFamilyNone;
  int header_count = 0;
  ui::Rect rect;                 // client coordinates of the main window
  int char_width = 8, font_height = 10, leading = 0;
  int top_margin = 1;
  int header_end1 = 0, header_end2 = 0;
  std::string header[2], name_box;
  std::deque<std::string> lines;  // byte 0 indent + 1, byte 1 style + 1, then the text
  int capacity = 0;
  bool painted = false;
  // View family.
  uint32_t top = 0;              // scroll position (lines = top * unit)
  uint32_t unit = 1;
  uint32_t v_max = 0;
  int h_pos = 0, h_max = 0;
  bool scroll_init = false;
  int font_mode = 0;             // 0 ANSI fixed, 1 ANSI proportional, 2 OEM fixed
  bool commands_enabled = false;
  uint32_t view_greyed = 0;      // view items greyed one by one (bit i: kViewItems[i])
};
WorkState& work_state();

// Geometry helpers shared by the families.
int work_first_row(const WorkState& s);
int work_columns(const WorkState& s);
// A line cut to the columns: "...." four columns before the edge when it does not fit.
std::string fit_line(const std::string& text, int indent, int columns, bool* truncated);

}  // namespace kv

/*
 * Passes commands, mouse events and scroll actions to the work window's own handler or to the
 * view's, and writes the window's content to the transcript as text. Commands and scrolling are
 * offered to the window first, and the view gets what it declines. The view's mouse handler takes
 * effect once fileops_commands_init has registered it for that family.
 */
#include "fileops/fileops_commands.h"

#include "fileops/driver.h"
#include "fileops/view_window.h"
#include "fileops/work_input.h"
#include "fileops/work_window.h"
#include "platform/codepage.h"
#include "platform/ui.h"
#include "services/messages.h"

namespace kv {

void work_command(int id) {
  // A handler returns true when it has used the id, which ends the search.
  if (work_window_open() && work_window_own_command(id)) return;
  if (work_window_open() && view_command(id)) return;
  // The report's "Annuler": sets the cancel flag, or beeps when it is already set.
  if (id == 9027) {
    if (cancel_pending()) beep();
    else set_cancel();
  }
}

namespace {

// The view family's mouse: its scroll bars, and a click that selects a file line.
void view_mouse(int kind, int x, int y, int buttons, int) {
  // The scroll bars come first, so that a press on one does not also select a line.
  if (view_scroll_mouse(kind, x, y, buttons)) return;
  if (kind == static_cast<int>(ui::MouseKind::Down) && (buttons & ui::kButtonLeft)) view_click(x, y);
}

}  // namespace

void work_window_scroll(int bar, int action, int position) {
  if (work_window_own_scroll(bar, action, position)) return;
  auto a = static_cast<ui::ScrollAction>(action);
  if (bar == 0) view_vscroll(a, position);
  else view_hscroll(a, position);
}

void show_work_window(const std::string& what) {
  if (!work_window_open()) {
    ui::transcript("SHOW " + what + ": no work window");
    return;
  }
  ui::WorkWindowDisplay d = work_window_display();
  ui::transcript("SHOW " + what + ": " + cp::ansi_to_utf8(text_str(d.kind)));
  // At most two headers are written, even if header_count is larger.
  for (int i = 0; i < d.header_count && i < 2; ++i)
    ui::transcript("  HEADER " + std::to_string(i + 1) + " " + cp::ansi_to_utf8(d.header[i]));
  if (d.header_count > 0) ui::transcript("  NAMEBOX " + cp::ansi_to_utf8(d.name_box));
  for (const ui::WorkRow& r : d.rows) {
    // The marks follow the text: a selected row with indent 1 and style 0 reads "ROW 1 0 A.TXT
    // [selected]".
    std::string marks = std::string(r.selected ? " [selected]" : "") + (r.struck ? " [struck]" : "");
    ui::transcript("  ROW " + std::to_string(r.indent) + " " + std::to_string(r.style) + " " +
                   cp::ansi_to_utf8(r.text) + marks);
  }
}

void fileops_commands_init() {
  driver_init();
  WorkInput view;
  view.mouse = view_mouse;
  set_work_input_for_family(kFamilyView, view);
}

}  // namespace kv

/*
 * Opens a list's view store and then its report window, drives the progress bar, and ends with the
 * finished view or a scheduled close.
 */
#include "search/list_frame.h"

#include "fileops/driver.h"
#include "fileops/view_store.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "platform/ui.h"
#include "search/search_text.h"
#include "services/messages.h"

namespace kv {

int open_list_window(int title) {
  if (int rc = view_store_open()) {
    show_error(rc);
    return rc;
  }
  take_cancel();
  if (int rc = open_report_window(title)) {
    // The store was opened first, so a failed window must give it back.
    view_store_free();
    return rc;
  }
  if (ui::Backend* b = ui::backend(); b && b->input_pending()) b->pump();
  return 0;
}

void drop_list_window() {
  close_report_window();
  free_walk();
  view_store_free();
}

int ListProgress::open(const char* dialog) {
  opened_ = dlg_.open(dialog, std::make_shared<ModelessProc>());
  if (!opened_) {
    show_error(2012);
    return 2012;
  }
  return 0;
}

void ListProgress::set(size_t done, size_t total) {
  // Rounded down: 1 of 3 gives 33; a total of 0 counts as finished.
  const int p = total ? int(done * 100 / total) : 100;
  // shown_ starts at -1, so even a first 0 reaches the bar.
  if (p == shown_) return;
  shown_ = p;
  if (ui::DialogHost* h = dlg_.is_open() ? dlg_.host() : nullptr) h->set_progress(449, p);
}

// Annuler closes the window: the list is cancelled.
bool ListProgress::cancelled() { return opened_ && !dlg_.poll(); }

void end_list(bool files, bool cancelled) {
  // After a cancel `files` has no effect.
  if (cancelled) {
    schedule_step(kStepClose);
    return;
  }
  show_finished_view(files);
}

}  // namespace kv

#include "search/list_frame.h"

#include "fileops/driver.h"
#include "fileops/view_store.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "platform/ui.h"
#include "search/search_text.h"
#include "services/messages.h"

namespace kv {
namespace {

class CancelProc : public ui::DialogProc {
 public:
  explicit CancelProc(std::shared_ptr<bool> c) : c_(std::move(c)) {}
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      *c_ = true;
      h.end(2);
    }
  }

 private:
  std::shared_ptr<bool> c_;
};

}  // namespace

int open_list_window(int title) {
  if (int rc = view_store_open()) {
    show_error(rc);
    return rc;
  }
  take_cancel();
  if (int rc = open_report_window(title)) {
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
  ui::Backend* b = ui::backend();
  const ui::DialogTemplate* tpl = ui::find_dialog(dialog);
  id_ = b && tpl ? b->open_modeless(*tpl, std::make_shared<CancelProc>(cancel_), nullptr) : 0;
  if (!id_) {
    show_error(2012);
    return 2012;
  }
  return 0;
}

void ListProgress::set(size_t done, size_t total) {
  const int p = total ? int(done * 100 / total) : 100;
  if (p == shown_ || !id_) return;
  shown_ = p;
  if (ui::DialogHost* h = ui::backend()->modeless_host(id_)) h->set_progress(449, p);
}

bool ListProgress::cancelled() {
  if (ui::Backend* b = ui::backend(); b && b->input_pending()) b->pump();
  return *cancel_ || (id_ && !ui::backend()->modeless_host(id_));
}

void ListProgress::close() {
  if (id_ && ui::backend() && ui::backend()->modeless_host(id_)) ui::backend()->close_modeless(id_);
  id_ = 0;
}

void end_list(bool files, bool cancelled) {
  if (cancelled) {
    schedule_step(kStepClose);
    return;
  }
  show_finished_view(files);
}

}  // namespace kv

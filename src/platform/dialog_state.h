// The state of a dialog's controls kept as plain data: the headless backend's dialogs, and
// the transcript lines that describe any open dialog.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cell_grid.h"
#include "platform/dialog.h"

namespace kv::ui {

struct ControlState {
  std::string text;   // ANSI
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  int limit = 0;
  std::vector<std::string> items;
  std::vector<bool> selected;
  int selection = -1;
  int percent = 0;
  int scroll_min = 0, scroll_max = 0, scroll_pos = 0;
  std::shared_ptr<CellGrid> grid;   // Grid controls
  PictureWindow picture;            // Picture controls: their text and size
};

// A DialogHost over plain data.
class DataDialogHost : public DialogHost {
 public:
  explicit DataDialogHost(const DialogTemplate& tpl);
  const DialogTemplate& tpl() const override { return tpl_; }
  void set_text(int id, const std::string& ansi) override;
  std::string get_text(int id) override;
  void set_caption(const std::string& ansi) override { caption_ = ansi; }
  std::string caption_text() override { return caption_; }
  void set_check(int id, bool on) override;
  bool checked(int id) override { return state(id).checked; }
  void enable(int id, bool on) override { state(id).enabled = on; }
  bool enabled(int id) override { return state(id).enabled; }
  void show(int id, bool on) override { state(id).visible = on; }
  bool visible(int id) override { return state(id).visible; }
  void focus(int id) override {
    state(id);  // a control of the template
    focus_ = id;
  }
  void set_default(int id) override {
    state(id);
    default_ = id;
  }
  void set_limit(int id, int limit) override { state(id).limit = limit; }
  void list_clear(int id) override;
  void list_add(int id, const std::string& ansi) override;
  int list_count(int id) override { return static_cast<int>(state(id).items.size()); }
  std::string list_item(int id, int index) override;
  int list_selection(int id) override { return state(id).selection; }
  void list_select(int id, int index) override;
  std::vector<int> list_selections(int id) override;
  void list_set_selected(int id, int index, bool on) override;
  void set_progress(int id, int percent) override { state(id).percent = percent; }
  int progress(int id) override { return state(id).percent; }
  void scroll_set_range(int id, int min, int max) override;
  void scroll_range(int id, int& min, int& max) override;
  void scroll_set_pos(int id, int pos) override;
  int scroll_pos(int id) override { return state(id).scroll_pos; }
  CellGrid* grid(int id) override;
  PicturePaint picture_paint(int id) override;
  void end(int result) override { ended_ = true; result_ = result; }
  void beep() override;

  bool ended() const { return ended_; }
  int result() const { return result_; }
  const std::string& caption() const { return caption_; }
  int focused() const { return focus_; }
  int default_button() const { return default_; }
  ControlState& state(int id);
  // Radio buttons: ticking one clears the others of its group.
  void tick_radio(int id);

 private:
  const DialogTemplate& tpl_;
  std::string caption_;
  std::map<int, ControlState> controls_;
  int focus_ = 0;
  int default_ = 0;
  bool ended_ = false;
  int result_ = 0;
};

// Transcript lines for a dialog: "DIALOG NAME "caption"" then one "  id: text" per text,
// edit and check control that shows something.
void transcript_dialog(const DialogTemplate& tpl, DialogHost& host, const char* verb = "DIALOG");
void transcript_dialog_end(DialogHost& host, int pressed, int result);

}  // namespace kv::ui

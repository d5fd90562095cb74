// A dialog template rendered with Qt widgets; the procedure runs against QtDialogHost.
#pragma once
#include <QDialog>
#include <QPointer>
#include <map>
#include <memory>

#include "platform/dialog.h"
#include "platform/main_view.h"

class QWidget;
class QButtonGroup;

namespace kv::qtb {

class QtDialog;

class QtDialogHost : public ui::DialogHost {
 public:
  explicit QtDialogHost(QtDialog& d) : d_(d) {}
  const ui::DialogTemplate& tpl() const override;
  void set_text(int id, const std::string& ansi) override;
  std::string get_text(int id) override;
  void set_caption(const std::string& ansi) override;
  std::string caption_text() override;
  void set_check(int id, bool on) override;
  bool checked(int id) override;
  void enable(int id, bool on) override;
  bool enabled(int id) override;
  void show(int id, bool on) override;
  bool visible(int id) override;
  void focus(int id) override;
  void set_default(int id) override;
  void set_limit(int id, int limit) override;
  void list_clear(int id) override;
  void list_add(int id, const std::string& ansi) override;
  int list_count(int id) override;
  std::string list_item(int id, int index) override;
  int list_selection(int id) override;
  void list_select(int id, int index) override;
  std::vector<int> list_selections(int id) override;
  void list_set_selected(int id, int index, bool on) override;
  void set_progress(int id, int percent) override;
  int progress(int id) override;
  void scroll_set_range(int id, int min, int max) override;
  void scroll_range(int id, int& min, int& max) override;
  void scroll_set_pos(int id, int pos) override;
  int scroll_pos(int id) override;
  ui::CellGrid* grid(int id) override;
  ui::PicturePaint picture_paint(int id) override;
  void end(int result) override;
  void beep() override;

 private:
  QtDialog& d_;
};

class QtDialog : public QDialog {
  Q_OBJECT
 public:
  QtDialog(const ui::DialogTemplate& tpl, ui::DialogProc& proc, QWidget* parent);
  ~QtDialog() override;
  QWidget* control(int id) const;
  // The control the procedure asks for; a number its template lacks is a binding error.
  QWidget* bound(int id) const;
  const ui::DialogTemplate& tpl() const { return tpl_; }
  QtDialogHost& host() { return host_; }
  ui::DialogProc& proc() { return proc_; }
  bool ended() const { return ended_; }
  int result_value() const { return result_; }
  void finish(int result);
  // Sends a command to the procedure as a click would.
  void command(int id, int notify);
  // Sends a scroll bar's action to the procedure.
  void scroll(int id, ui::ScrollAction action, int thumb);
  bool quiet() const { return quiet_; }
  void set_quiet(bool q) { quiet_ = q; }
  int pressed() const { return pressed_; }
  int default_button() const { return default_; }
  void set_default_button(int id);

 protected:
  void reject() override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  const ui::DialogTemplate& tpl_;
  ui::DialogProc& proc_;
  QtDialogHost host_;
  std::map<int, QWidget*> controls_;
  bool ended_ = false;
  bool quiet_ = false;
  int result_ = 0;
  int pressed_ = 0;
  int default_ = 0;  // the button Enter presses
};

// ANSI <-> QString.
QString qs(const std::string& ansi);
std::string ansi(const QString& s);
// ANSI text drawn on the screen (pane, report and message lines, titles, list items):
// control bytes show as visible symbols instead of reaching the painter raw.
QString shown(const std::string& ansi);

}  // namespace kv::qtb

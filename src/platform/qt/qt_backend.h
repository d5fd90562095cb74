// The real backend: a Qt Widgets main window, dialogs from templates, timers, the idle turn
// and the scripted run facility.
#pragma once
#include <chrono>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>
#include <set>

#include "platform/ui.h"

class QApplication;

namespace kv::ui {
struct ScriptAction;
}

namespace kv::qtb {

class MainWindow;
class QtDialog;

class QtBackend : public QObject, public ui::Backend {
  Q_OBJECT
 public:
  QtBackend();
  ~QtBackend() override;
  const char* name() const override { return "qt"; }

  void beep() override;
  void message_line(const std::string& ansi) override;
  int message_box(const std::string& caption, const std::string& text, int style) override;
  void set_wait_cursor(bool on) override;
  void set_colours_distinct(bool on) override;

  bool create_main_window(const std::string& title, ui::MainHandler* handler) override;
  void destroy_main_window() override;
  bool main_window_ready() override { return main_ != nullptr; }
  void set_title(const std::string& ansi) override;
  void set_header(int line, const std::string& ansi) override;
  void set_menu(const ui::MenuBar* bar) override;
  void check_menu_item(int id, bool on) override;
  void enable_menu_item(int id, bool on) override;
  ui::Metrics metrics() override;
  void client_size(int& w, int& h) override;
  int text_width(ui::FontKind font, const std::string& ansi) override;
  void show_main_view(const ui::MainViewDisplay& view) override;
  void place_main_window(int x, int y, int w, int h, bool maximised) override;
  bool start_timer(int id, int ms) override;
  void stop_timer(int id) override;

  int run_modal(const ui::DialogTemplate& tpl, ui::DialogProc& proc, void* owner) override;
  ui::ModelessId open_modeless(const ui::DialogTemplate& tpl,
                               std::shared_ptr<ui::DialogProc> proc, void* owner) override;
  void close_modeless(ui::ModelessId id) override;
  ui::DialogHost* modeless_host(ui::ModelessId id) override;

  int run_loop() override;
  void quit(int code) override;
  void pump() override;
  void pump_window(ui::ModelessId id) override;
  bool input_pending() override;
  bool input_possible() override;
  bool input_possible(ui::ModelessId id) override;
  bool screenshot(const std::string& path) override;
  void minimise_main_window() override;
  ui::EditControl* edit_control() override;

  // Input arrived: idle work may be waiting again.
  void wake();
  MainWindow* main_window() const { return main_; }
  // The widget of an open modeless dialog, or nullptr (tests).
  QtDialog* modeless_dialog(ui::ModelessId id) const {
    auto it = modeless_.find(id);
    return it == modeless_.end() ? nullptr : it->second.dlg.get();
  }
  int beeps() const { return beeps_; }

 private:
  void idle_turn();
  void script_turn();
  // The script's sleeps and pictures while a command pumps the window it works in (the
  // script's timer does not fire again inside the turn that started the command).
  void script_turn_nested();
  void start_sleep(int ms);
  // A scripted key or menu command, from the script's turn or from a pump.
  void run_input(const ui::ScriptAction& act);
  // The script's answers for a dialog; a modeless one takes one block per turn.
  void apply_answers(QtDialog* d, bool one_block = false);
  bool answer_modeless();
  bool modeless_answerable(QtDialog* d) const;

  MainWindow* main_ = nullptr;
  std::unique_ptr<ui::EditControl> edit_;
  ui::MainHandler* handler_ = nullptr;
  QTimer idle_;
  QTimer script_timer_;
  bool sleeping_ = false;  // a script's `sleep` runs: its next action, answers included, waits
  std::map<int, QTimer*> timers_;
  struct Modeless {
    std::unique_ptr<QtDialog> dlg;
    std::shared_ptr<ui::DialogProc> proc;
  };
  std::map<ui::ModelessId, Modeless> modeless_;
  ui::ModelessId next_modeless_ = 1;
  // Modeless dialogs ended by a scripted press, whose END line stands for their CLOSE.
  std::set<const QtDialog*> end_written_;
  bool more_work_ = true;
  int exit_code_ = 0;
  int beeps_ = 0;
  int wait_cursor_ = 0;
  int input_events_ = 0;
  // When the events were last taken (main loop turn or pump).
  std::chrono::steady_clock::time_point last_events_ = std::chrono::steady_clock::now();
};

}  // namespace kv::qtb

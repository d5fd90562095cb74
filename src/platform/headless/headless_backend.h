// The tests' screen: the same procedures and steps run; dialogs are answered from the
// script, and what would be drawn is kept for inspection and written to the transcript.
#pragma once
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog_state.h"
#include "platform/script.h"
#include "platform/headless/headless_edit.h"
#include "platform/ui.h"

namespace kv::headless {

class HeadlessBackend : public ui::Backend {
 public:
  HeadlessBackend();
  ~HeadlessBackend() override;
  const char* name() const override { return "headless"; }

  void beep() override;
  void message_line(const std::string& ansi) override;
  int message_box(const std::string& caption, const std::string& text, int style) override;
  void set_wait_cursor(bool on) override { wait_cursor_ = on; }

  bool create_main_window(const std::string& title, ui::MainHandler* handler) override;
  void destroy_main_window() override;
  bool main_window_ready() override { return window_; }
  void set_title(const std::string& ansi) override;
  void set_header(int line, const std::string& ansi) override;
  // The menu bar is kept as shown: grey items and marks change in the copy.
  void set_menu(const ui::MenuBar* bar) override;
  void check_menu_item(int id, bool on) override;
  void enable_menu_item(int id, bool on) override;
  bool start_timer(int id, int ms) override;
  void stop_timer(int id) override;

  ui::Metrics metrics() override { return metrics_; }
  void client_size(int& w, int& h) override { w = client_w_; h = client_h_; }
  void show_main_view(const ui::MainViewDisplay& view) override { view_ = view; ++views_; }
  void place_main_window(int x, int y, int w, int h, bool maximised) override;
  // Tests set the screen they want.
  void set_metrics(const ui::Metrics& m) { metrics_ = m; }
  void set_client_size(int w, int h);
  const ui::MainViewDisplay& view() const { return view_; }
  int views_shown() const { return views_; }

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

  // What a test looks at.
  int beeps() const { return beeps_; }
  // Programs started: each request is kept and written to the transcript; nothing runs
  // unless real_launch is set (then the request goes to the POSIX launcher as well).
  int launch(const ui::LaunchRequest& r, std::string* why) override;
  void minimise_main_window() override { ++minimised_; }
  ui::EditControl* edit_control() override { return &edit_; }
  HeadlessEdit& edit() { return edit_; }
  const std::vector<ui::LaunchRequest>& launches() const { return launches_; }
  int minimised() const { return minimised_; }
  void set_real_launch(bool on) { real_launch_ = on; }
  const std::string& message() const { return message_; }
  const std::string& title() const { return title_; }
  const std::string& header(int i) const { return header_[i & 1]; }
  const std::vector<std::string>& boxes() const { return boxes_; }
  const std::vector<std::string>& dialogs_opened() const { return dialogs_; }
  bool wait_cursor() const { return wait_cursor_; }
  int open_modeless_count() const { return static_cast<int>(modeless_.size()); }
  // The item of the menu bar shown, as it stands now, or nullptr.
  const ui::MenuItem* menu_item(int id) const;
  // Press a button of an open modeless dialog (as the user would).
  bool press_modeless(const std::string& name, int button);
  // Runs one top-level script action (or idle work); false when nothing is left to do.
  bool turn();

 private:
  struct Modeless {
    const ui::DialogTemplate* tpl;
    std::shared_ptr<ui::DialogProc> proc;
    std::unique_ptr<ui::DataDialogHost> host;
  };
  void run_action(const ui::ScriptAction& a);
  // While a script's `sleep` lasts, its next action waits: no key reaches a poll, no
  // dialog is answered.
  bool held() const { return std::chrono::steady_clock::now() < hold_until_; }
  void wait_out_hold();
  void answer(const ui::DialogTemplate& tpl, ui::DataDialogHost& host, ui::DialogProc& proc,
              bool one_block = false);
  void fire_timers();
  // Applies the script's answers to an open modeless dialog they name; true when it did.
  bool answer_modeless();
  // The script's next answers are for this open dialog and can be given now.
  bool modeless_answerable(const Modeless& m) const;

  ui::MainHandler* main_ = nullptr;
  bool window_ = false;
  int beeps_ = 0;
  std::vector<ui::LaunchRequest> launches_;
  HeadlessEdit edit_;
  int minimised_ = 0;
  bool real_launch_ = false;
  bool wait_cursor_ = false;
  std::string message_, title_, header_[2];
  std::vector<std::string> boxes_, dialogs_;
  std::map<ui::ModelessId, Modeless> modeless_;
  ui::ModelessId next_modeless_ = 1;
  bool quit_ = false;
  int exit_code_ = 0;
  bool more_work_ = true;
  std::chrono::steady_clock::time_point hold_until_{};
  struct Timer { int ms; std::chrono::steady_clock::time_point next; };
  std::map<int, Timer> timers_;
  ui::Metrics metrics_;
  int client_w_ = 800, client_h_ = 560;
  ui::MainViewDisplay view_;
  ui::MenuBar menu_;
  int views_ = 0;
};

}  // namespace kv::headless

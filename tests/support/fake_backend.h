// A screen that records what the message services draw: every message line, every box
// and the beeps; it answers every box with its first button.
#pragma once
#include <string>
#include <vector>

#include "platform/ui.h"

namespace kvtest {

class FakeBackend : public kv::ui::Backend {
 public:
  struct Box { std::string caption, text; int style; };
  int beeps = 0;
  bool ready = true;
  std::vector<std::string> lines;  // every message_line call, in order
  std::vector<Box> boxes;

  const char* name() const override { return "fake"; }
  void beep() override { ++beeps; }
  void message_line(const std::string& ansi) override { lines.push_back(ansi); }
  int message_box(const std::string& caption, const std::string& text, int style) override {
    boxes.push_back({caption, text, style});
    return 1;
  }
  void set_wait_cursor(bool) override {}
  bool main_window_ready() override { return ready; }
  bool create_main_window(const std::string&, kv::ui::MainHandler*) override { return true; }
  void destroy_main_window() override {}
  void set_title(const std::string&) override {}
  void set_header(int, const std::string&) override {}
  bool start_timer(int, int) override { return true; }
  void stop_timer(int) override {}
  int run_modal(const kv::ui::DialogTemplate&, kv::ui::DialogProc&, void*) override { return -1; }
  kv::ui::ModelessId open_modeless(const kv::ui::DialogTemplate&,
                                   std::shared_ptr<kv::ui::DialogProc>, void*) override {
    return -1;
  }
  void close_modeless(kv::ui::ModelessId) override {}
  kv::ui::DialogHost* modeless_host(kv::ui::ModelessId) override { return nullptr; }
  int run_loop() override { return 0; }
  void quit(int) override {}
  void pump() override {}
  bool input_pending() override { return false; }

  std::string last_line() const { return lines.empty() ? std::string("<none>") : lines.back(); }
};

// Installs a fake backend for the lifetime of the object and restores the previous one.
class ScopedFakeBackend {
 public:
  ScopedFakeBackend() : prev_(kv::ui::backend()) { kv::ui::set_backend(&fake); }
  ~ScopedFakeBackend() { kv::ui::set_backend(prev_); }
  FakeBackend fake;
 private:
  kv::ui::Backend* prev_;
};

}  // namespace kvtest

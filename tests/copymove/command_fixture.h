// A temporary machine started as the program starts, for the copy, move and delete
// commands end to end: host trees made by the test, FAT images beside them, the report read
// back whole from the transcript, and the steps run until the command waits for Esc.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "copymove/copymove_support.h"
#include "fileops/copy_commands.h"
#include "fileops/driver.h"
#include "fileops/view_store.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/codepage.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "platform/ui.h"
#include "services/messages.h"
#include "shell/startup.h"
#include "support/oracle.h"
#include "support/started_machine.h"

namespace cmtest {

namespace fs = std::filesystem;

// A screen on which the person presses DELETE4's buttons while the program waits for them
// (-1: Esc, 0: nothing this turn). When the presses run out the person closes the dialog,
// as an unanswered modal dialog is cancelled.
class PressingScreen : public kv::headless::HeadlessBackend {
 public:
  std::vector<int> presses;
  size_t next = 0;
  bool by_script = false;  // the script's dialog blocks answer instead
  // Runs whenever a long loop looks for input: what another program does meanwhile.
  std::function<void()> meanwhile;
  bool input_pending() override {
    if (meanwhile) meanwhile();
    return HeadlessBackend::input_pending();
  }
  void pump() override {
    if (by_script) {
    } else if (next < presses.size()) {
      int b = presses[next++];
      if (b == -1) kv::set_cancel();
      else if (b > 0) press_modeless("DELETE4", b);
    } else {
      press_modeless("DELETE4", 2);
    }
    HeadlessBackend::pump();
  }
};

class Commands : public kvtest::StartedMachine<PressingScreen> {
 protected:
  // A new image of `kb` KB in the machine folder, mounted as `letter`; `faults` goes into
  // its fault file.
  void image_drive(char letter, const std::string& name, int kb, const std::string& faults = "") {
    make_image(dir / name, kb);
    if (!faults.empty()) kvtest::write_file(dir / (name + ".faults"), faults);
    add_drive_line(std::string(1, letter) + "=image:" + name);
  }

  void file(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(c(rel)).parent_path());
    kvtest::write_file(c(rel), bytes);
  }
  // Modification time of a host file, as an old DOS date would give it.
  void old_date(const std::string& rel, int year, int month, int day) {
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 10;
    tm.tm_min = 20;
    tm.tm_sec = 30;
    tm.tm_isdst = -1;
    struct utimbuf u {mktime(&tm), mktime(&tm)};
    ASSERT_EQ(utime(c(rel).c_str(), &u), 0) << rel;
  }
  void attrs(const std::string& dos_path, uint8_t a) {
    ASSERT_EQ(kv::fs_set_attributes(dos_path.c_str(), a), 0) << dos_path;
  }

  void panes(char sdrive, const char* source, char tdrive, const char* target) {
    kv::pane_reload(kv::source_pane(), sdrive, source, false);
    kv::pane_reload(kv::target_pane(), tdrive, target, false);
    ASSERT_EQ(kv::source_pane().state, kv::kPaneValid);
  }
  void select(const char* name, const char* ext = "") {
    kv::Pane& p = kv::source_pane();
    int i = kv::pane_find_entry(p, name, ext);
    ASSERT_GE(i, 0) << name;
    kv::pane_set_selected(p, i, true);
  }
  // Single-entry commands: they act on the entry under the cursor.
  static void commands_act_on_the_cursor() {
    kv::FileCommandSettings s;
    s.from_cursor = [] { return true; };
    kv::set_file_command_settings(s);
  }
  void cursor_on(const char* name, const char* ext) {
    kv::Pane& p = kv::source_pane();
    int i = kv::pane_find_entry(p, name, ext);
    ASSERT_GE(i, 0) << name;
    p.top = 0;
    p.cursor_row = i;
  }
  void select_all() {
    kv::Pane& p = kv::source_pane();
    for (int i = 0; i < p.count; ++i)
      if (!kv::entry_is_blank(p.entries[size_t(i)])) kv::pane_set_selected(p, i, true);
  }
  // Replaces the answers of the script.
  void script(const std::string& text) {
    kv::ui::script().clear();
    StartedMachine::script(text);
  }
  // Esc on the finished report: the window closes.
  void close_report() {
    ASSERT_TRUE(kv::work_window_open());
    kv::set_cancel();
    run_steps();
    EXPECT_FALSE(kv::work_window_open());
  }
  // The whole report of the last command ("indent text", UTF-8), from the transcript.
  std::vector<std::string> report() {
    std::vector<std::string> out;
    std::stringstream ss(kvtest::read_file(dir / "transcript.txt"));
    std::string l;
    while (std::getline(ss, l)) {
      if (l.rfind("WORK OPEN", 0) == 0) out.clear();
      bool add = l.rfind("REPORT ", 0) == 0, rep = l.rfind("REPLACE ", 0) == 0;
      if (!add && !rep) continue;
      std::stringstream f(l.substr(add ? 7 : 8));
      int indent = 0, style = 0;
      f >> indent >> style;
      std::string text;
      std::getline(f, text);
      if (!text.empty() && text[0] == ' ') text.erase(0, 1);
      std::string line = std::to_string(indent) + " " + text;
      if (rep) {
        if (!out.empty()) out.back() = line;
      } else {
        out.push_back(line);
      }
    }
    return out;
  }
  // True when some report line ends with `tail` (and contains `head`, when given).
  bool has_line(const std::string& head, const std::string& tail) {
    for (const std::string& l : report()) {
      if (l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0 &&
          l.find(head) != std::string::npos)
        return true;
    }
    return false;
  }
  std::string dump() {
    std::string s;
    for (const std::string& l : report()) s += l + "\n";
    return s;
  }
  // The exit status of a shell command.
  int sh(const std::string& cmd, std::string* out = nullptr) { return kvtest::run(cmd + " 2>&1", out); }
};

}  // namespace cmtest

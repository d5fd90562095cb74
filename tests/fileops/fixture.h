// A temporary machine started as the program starts, with helpers to lay out host files,
// point the panes at them and read what the work window shows.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fileops/driver.h"
#include "fileops/view_store.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/codepage.h"
#include "platform/dos/fat_drives.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine_setup.h"
#include "platform/script.h"
#include "platform/ui.h"
#include "services/messages.h"
#include "shell/app_state.h"
#include "shell/startup.h"
#include "support/oracle.h"
#include "support/started_machine.h"

namespace fotest {

namespace fs = std::filesystem;

class Machine : public kvtest::StartedMachine<kv::headless::HeadlessBackend> {
 protected:
  void file(const std::string& rel, size_t size) {
    fs::create_directories(fs::path(c(rel)).parent_path());
    kvtest::write_file(c(rel), std::string(size, 'x'));
  }
  void folder(const std::string& rel) { fs::create_directories(c(rel)); }

  // Source pane on C:<path>, Target pane on C:<target>.
  void panes(const char* source, const char* target = "\\OUT") {
    kv::pane_reload(kv::source_pane(), 'C', source, false);
    kv::pane_reload(kv::target_pane(), 'C', target, false);
    ASSERT_EQ(kv::source_pane().state, kv::kPaneValid);
  }
  void select(const char* name, const char* ext = "") {
    kv::Pane& p = kv::source_pane();
    int i = kv::pane_find_entry(p, name, ext);
    ASSERT_GE(i, 0) << name;
    kv::pane_set_selected(p, i, true);
  }
  // The report lines as "indent style text" (UTF-8).
  std::vector<std::string> lines() {
    std::vector<std::string> v;
    for (const auto& l : kv::report_lines())
      v.push_back(std::to_string(l.indent) + " " + std::to_string(l.style) + " " + kv::cp::ansi_to_utf8(l.text));
    return v;
  }

  // A screen of 800 x 560 whose fixed font cells are 8 x 16, as the window tests count rows
  // and columns; `tweak` changes the metrics before they are set.
  template <class F>
  void use_grid_screen(F tweak) {
    kv::ui::Metrics m;
    m.fixed.max_width = 8;
    m.fixed.height = 16;
    m.window.height = 16;
    tweak(m);
    screen.set_metrics(m);
    screen.set_client_size(800, 560);
  }
  void use_grid_screen() {
    use_grid_screen([](kv::ui::Metrics&) {});
  }
};

}  // namespace fotest

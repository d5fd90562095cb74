// The table of commands against what sends the numbers (menus, accelerators, toolbox), the
// rule that a command not built is grey everywhere and silent, a command added by a fixture
// with nothing but its handler and one row, and the step codes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fileops/step_codes.h"
#include "fileops/step_engine.h"
#include "machine_fixture.h"
#include "platform/script.h"
#include "services/messages.h"
#include "shell/accelerators.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "shell/menus.h"

namespace {

void collect(const std::vector<kv::ui::MenuItem>& items, std::map<int, const kv::ui::MenuItem*>& out) {
  for (const auto& it : items) {
    if (!it.items.empty()) collect(it.items, out);
    else if (it.id) out[it.id] = &it;
  }
}

std::map<int, const kv::ui::MenuItem*> items_of(const kv::ui::MenuBar& bar) {
  std::map<int, const kv::ui::MenuItem*> m;
  collect(bar.items, m);
  return m;
}

const char* const kWorkMenus[] = {"Cw01Menu", "Cw02Menu", "Cw11Menu", "Cw12Menu", "Cw13Menu"};
const char* const kWorkTables[] = {"Cw01Acce", "Cw02Acce", "Cw11Acce", "Cw12Acce", "Cw13Acce"};

TEST(CommandTable, EveryNumberSentHasOneRowOfItsScope) {
  ASSERT_EQ(kv::load_menus(), 0);
  ASSERT_EQ(kv::load_accelerators(), 0);
  std::set<int> ids;
  std::set<std::string> names;
  std::set<int> slots;
  for (const kv::CommandRow& r : kv::program_command_rows()) {
    EXPECT_TRUE(ids.insert(r.id).second) << "number twice: " << r.id;
    EXPECT_TRUE(names.insert(r.name).second) << "name twice: " << r.name;
    EXPECT_EQ(kv::command_row_named(r.name), &r);
    if (r.slot >= 0) {
      EXPECT_LT(r.slot, kv::kToolboxSlots);
      EXPECT_TRUE(slots.insert(r.slot).second) << "slot twice: " << r.slot;
      EXPECT_NE(r.face, nullptr) << r.id;
      EXPECT_EQ(r.scope, kv::kMain) << r.id;
    }
    // A help line names a text of the message table (the about box has none).
    if (r.help && r.id != 9001) {
      EXPECT_TRUE(kv::has_text(r.help)) << r.id;
    }
  }
  // The main menu, the main accelerators and the toolbox send main-view commands; the work
  // windows' menus and tables send work-window commands.
  std::set<int> sent_main, sent_work;
  for (const auto& [id, it] : items_of(kv::main_menu(kv::kLevelExpert))) sent_main.insert(id);
  for (const kv::Accelerator& a : *kv::accelerator_table("MainAcce")) sent_main.insert(a.command);
  for (int k = 0; k < kv::kToolboxSlots; ++k)
    if (kv::toolbox_slot_command(k) > 0) sent_main.insert(kv::toolbox_slot_command(k));
  for (const char* m : kWorkMenus)
    for (const auto& [id, it] : items_of(*kv::work_menu(m))) sent_work.insert(id);
  for (const char* t : kWorkTables)
    for (const kv::Accelerator& a : *kv::accelerator_table(t)) sent_work.insert(a.command);
  for (int id : sent_main) {
    const kv::CommandRow* r = kv::command_row(id);
    ASSERT_NE(r, nullptr) << "no row for " << id;
    EXPECT_EQ(r->scope, kv::kMain) << id;
    EXPECT_TRUE(kv::main_view_command(id)) << id;
  }
  for (int id : sent_work) {
    const kv::CommandRow* r = kv::command_row(id);
    ASSERT_NE(r, nullptr) << "no row for " << id;
    EXPECT_EQ(r->scope, kv::kWork) << id;
    EXPECT_FALSE(kv::main_view_command(id)) << id;
  }
  // And no row is sent by nothing.
  for (int id : ids) EXPECT_TRUE(sent_main.count(id) || sent_work.count(id)) << "nothing sends " << id;
  EXPECT_EQ(kv::command_row(9057), nullptr);
  EXPECT_EQ(kv::menu_help_line(9057), 0);
}

// The started program: a command is either built, or grey wherever it shows and silent.
class BuiltOrGrey : public mvtest::MainViewTest {
 protected:
  void fill() override {
    file("ONE.TXT");
    file("TWO.TXT");
  }
  void SetUp() override {
    mvtest::MainViewTest::SetUp();
    rows(26);
    go(0, 'D', "\\");
    go(1, 'D', "\\");
    // Every command of the program may be built by now: take two out, one with a toolbox button.
    table.assign(kv::program_command_rows().begin(), kv::program_command_rows().end());
    for (auto& r : table)
      if (r.id == 9063 || r.id == 9064) r.run = nullptr;
    kv::use_command_table(table);
    kv::main_view_redraw();
  }
  std::vector<kv::CommandRow> table;
  void TearDown() override {
    kv::use_command_table({});
    mvtest::MainViewTest::TearDown();
  }
  const kv::ui::ButtonFace* face(int command) {
    for (const auto& b : screen.view().toolbox_buttons)
      if (kv::toolbox_slot(b.id - kv::kToolboxFirst) == command) return &b;
    return nullptr;
  }
};

TEST_F(BuiltOrGrey, NoCommandIsEnabledAndSilent) {
  int built = 0, not_built = 0;
  for (int level = 0; level < 3; ++level) {
    for (const auto& [id, it] : items_of(kv::main_menu(level))) {
      bool program_entry = id >= kv::kProgramMenuFirst && id < kv::kProgramMenuFirst + kv::kProgramMenuEntries;
      if (kv::command_built(id)) {
        ++built;
        if (!program_entry) {
          EXPECT_FALSE(it->grayed) << id;  // program entries: grey while empty
        }
      } else {
        ++not_built;
        EXPECT_TRUE(it->grayed) << "enabled but not built: " << id;
      }
    }
  }
  for (const char* m : kWorkMenus)
    for (const auto& [id, it] : items_of(*kv::work_menu(m))) {
      if (!kv::command_built(id)) {
        EXPECT_TRUE(it->grayed) << m << " " << id;
      }
    }
  // Both kinds exist, or the loop above proved nothing.
  EXPECT_GT(built, 0);
  EXPECT_GT(not_built, 0);

  for (const auto& b : screen.view().toolbox_buttons) {
    int c = kv::toolbox_slot(b.id - kv::kToolboxFirst);
    EXPECT_EQ(b.grayed, !kv::command_built(c)) << c;
  }
  // A command not built does nothing when it comes anyway (an accelerator, a script).
  const size_t dialogs = screen.dialogs_opened().size();
  for (const kv::CommandRow& r : kv::command_rows()) {
    if (r.scope != kv::kMain || kv::command_built(r.id)) continue;
    SCOPED_TRACE(r.id);
    kv::DispatchResult d = kv::dispatch_main_command(r.id, false);
    EXPECT_EQ(d.outcome, kv::DispatchOutcome::kNotBuilt);
    EXPECT_EQ(screen.dialogs_opened().size(), dialogs);
  }
}

// A command made by this file: its handler and one row are all it takes.
int g_probe_runs = 0;
int g_probe_pane_count = -1;
void probe_command(int) {
  ++g_probe_runs;
  g_probe_pane_count = kv::source_pane().count;
}
void help_index_landed(int) { ++g_probe_runs; }

TEST_F(BuiltOrGrey, ACommandAddedByOneRowReachesEveryPlace) {
  // Before: the help index (9109) made a command not built yet, and 9097 is no command.
  std::vector<kv::CommandRow> unbuilt;
  for (const kv::CommandRow& r : kv::program_command_rows()) {
    unbuilt.push_back(r);
    if (r.id == 9109) unbuilt.back().run = nullptr;
  }
  kv::use_command_table(unbuilt);
  kv::main_view_redraw();
  ASSERT_FALSE(kv::command_built(9109));
  auto help_item = [] { return kv::find_menu_item(kv::main_menu(kv::kLevelExpert), 9109); };
  ASSERT_NE(help_item(), nullptr);
  EXPECT_TRUE(help_item()->grayed);
  EXPECT_TRUE(face(9109)->grayed);
  EXPECT_EQ(kv::dispatch_main_command(9097, false).outcome, kv::DispatchOutcome::kUnknown);
  EXPECT_EQ(kv::dispatch_main_command(kv::kToolboxFirst + 33, false).outcome, kv::DispatchOutcome::kNotBuilt);

  // The program's rows with the help index's row given a handler, and one row more.
  std::vector<kv::CommandRow> rows;
  for (const kv::CommandRow& r : kv::program_command_rows()) {
    rows.push_back(r);
    if (r.id == 9109) rows.back().run = help_index_landed;
  }
  rows.push_back({9097, "probe", kv::kMain, true, -1, nullptr, 9082, probe_command});
  kv::use_command_table(rows);

  // The menu item is enabled, the face is no longer grey, its help line shows.
  EXPECT_FALSE(help_item()->grayed);
  kv::main_view_redraw();
  const kv::ui::ButtonFace* f = face(9109);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->grayed);
  EXPECT_EQ(kv::toolbox_help_line(33), 9109);
  g_probe_runs = 0;
  EXPECT_EQ(kv::dispatch_main_command(kv::kToolboxFirst + 33, false).outcome, kv::DispatchOutcome::kRan);
  EXPECT_EQ(g_probe_runs, 1);
  key("F1");  // the accelerator of the help index
  EXPECT_EQ(g_probe_runs, 2);

  // The new number runs, with the pane sync its row asks for and its help line.
  kv::DispatchResult d = kv::dispatch_main_command(9097, false);
  EXPECT_EQ(d.outcome, kv::DispatchOutcome::kRan);
  EXPECT_EQ(g_probe_runs, 3);
  EXPECT_EQ(g_probe_pane_count, kv::source_pane().count);
  EXPECT_TRUE(d.target_synced);  // both panes show D:\ .
  EXPECT_EQ(kv::menu_help_line(9097), 9082);
  // A work window does not take it.
  EXPECT_FALSE(kv::work_window_command_number(9097));

  // The table without the new row: 9097 is gone again.
  kv::use_command_table(unbuilt);
  EXPECT_EQ(kv::dispatch_main_command(9097, false).outcome, kv::DispatchOutcome::kUnknown);
  EXPECT_TRUE(help_item()->grayed);
  kv::use_command_table({});
}

TEST_F(BuiltOrGrey, AScriptNamesACommandByItsRow) {
  std::string why;
  kv::ui::Script sc;
  ASSERT_EQ(sc.parse("menu select_all\nmenu 9002\n", why), 0) << why;
  ASSERT_NE(sc.peek(), nullptr);
  EXPECT_EQ(sc.peek()->id, 9003);
  EXPECT_EQ(sc.parse("menu select_everything\n", why), 1);
  EXPECT_NE(why.find("select_everything"), std::string::npos) << why;
  // Run as the person would: the named command selects the Source pane's entries.
  script("menu select_files\n");
  while (screen.turn()) {
  }
  EXPECT_EQ(kv::source_pane().files, 2);
  EXPECT_EQ(kv::source_pane().selected_files, 2);
}

void step_one() {}
void step_two() {}

TEST(StepCodes, OneFunctionPerDeclaredCode) {
  // A code of the declared list, or from the fixtures' range up.
  EXPECT_TRUE(kv::step_code_declared(kv::kStepCopyFirst));
  EXPECT_TRUE(kv::step_code_declared(kv::kFirstFixtureStep));
  EXPECT_FALSE(kv::step_code_declared(1028));
  EXPECT_FALSE(kv::step_code_declared(kv::kFirstFixtureStep - 1));
  EXPECT_FALSE(kv::register_step(1028, step_one));  // not declared
  EXPECT_FALSE(kv::register_step(4300, nullptr));

  EXPECT_TRUE(kv::register_step(4300, step_one));
  EXPECT_TRUE(kv::register_step(4300, step_one));   // the same function again
  EXPECT_FALSE(kv::register_step(4300, step_two));  // taken
  // The refused registration changed nothing: the code still runs the first function.
  static int ran;
  ran = 0;
  EXPECT_TRUE(kv::register_step(4301, [] { ran = 1; }));
  EXPECT_FALSE(kv::register_step(4301, [] { ran = 2; }));
  kv::schedule_step(4301);
  kv::run_pending_step();
  EXPECT_EQ(ran, 1);
}

}  // namespace

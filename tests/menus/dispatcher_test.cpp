// The main-view dispatcher: the level rule, the toolbox slots, the pane checks before a
// command and the pane updates after it, the keys of the main window, and the level change.
#include <gtest/gtest.h>

#include <vector>

#include "shell/command_table.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "panes/pane_model.h"
#include "platform/headless/headless_backend.h"
#include "platform/keys.h"
#include "platform/script.h"
#include "services/messages.h"
#include "shell/app_state.h"
#include "shell/dispatcher.h"
#include "shell/main_handler.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/user_level.h"

namespace {

using kv::DispatchOutcome;

// The headless screen, keeping what the menu bar shows.
class MenuScreen : public kv::headless::HeadlessBackend {
 public:
  void set_menu(const kv::ui::MenuBar* bar) override {
    menu = bar;
    ++menus_set;
  }
  void check_menu_item(int id, bool on) override { checks.push_back({id, on}); }
  void quit(int code) override {
    quits.push_back(code);
    HeadlessBackend::quit(code);
  }
  const kv::ui::MenuBar* menu = nullptr;
  int menus_set = 0;
  std::vector<int> quits;
  std::vector<std::pair<int, bool>> checks;
};

// What the registered handlers saw.
struct Seen {
  std::vector<int> commands;
  std::vector<bool> single;
  std::vector<int> panes;
};
Seen g_seen;

void record(int id) {
  g_seen.commands.push_back(id);
  g_seen.single.push_back(kv::dispatch_single_entry());
  g_seen.panes.push_back(kv::dispatch_pane());
}

kv::DirEntry file_entry(const char* name) {
  kv::DirEntry e{};
  kv::entry_set_name(e, name);
  e.flags = kv::kFlagArchive;
  e.size = 100;
  return e;
}

void set_pane(kv::Pane& p, char drive, const char* path, std::vector<const char*> names) {
  kv::pane_clear(p);
  p.drive = drive;
  std::strcpy(p.path, path);
  p.state = kv::kPaneValid;
  for (const char* n : names) kv::pane_append_entry(p, file_entry(n));
}

std::vector<std::string> names_of(const kv::Pane& p) {
  std::vector<std::string> v;
  for (int i = 0; i < p.count; ++i)
    if (!kv::entry_is_blank(p.entries[i]))
      v.push_back(std::string(p.entries[i].name) + "." + p.entries[i].ext);
  return v;
}

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::ui::set_backend(&screen);
    kv::ui::script().clear();
    ASSERT_EQ(kv::load_menus(), 0);
    kv::options_defaults(kv::g_options);
    kv::g_options_changed = false;
    kv::g_app.work_kind = 0;
    kv::set_pane_window_hooks({});
    kv::set_level_changed_hook(nullptr);
    g_seen = {};
    for (int c : {9082, 9083, 9026, 9090, 9022, 9061, 9203, 9174, 9181})
      kv::register_command(c, record);
    kv::register_command(9170, nullptr);  // locate by group: not part of the program here
    kv::take_cancel();
  }
  void TearDown() override {
    for (int c : {9082, 9083, 9026, 9090, 9022, 9061, 9203, 9174, 9181})
      kv::register_command(c, nullptr);
    kv::set_pane_window_hooks({});
    kv::set_level_changed_hook(nullptr);
    kv::pane_clear(kv::source_pane());
    kv::pane_clear(kv::target_pane());
    kv::g_app.work_kind = 0;
    kv::options_defaults(kv::g_options);
    kv::g_options_changed = false;
    kv::take_cancel();
    kv::ui::script().clear();
    kv::ui::set_backend(nullptr);
  }
  MenuScreen screen;
};

TEST(Toolbox, SlotsStandForTheirCommands) {
  const int rows[18][3] = {
      {9093, 9171, 9172}, {9055, 9092, 9054}, {9003, 9002, 9181}, {9106, 9022, 9132},
      {-1, -1, -1},       {9082, 9084, 9085}, {9086, 9079, 9083}, {9102, 9099, 9104},
      {9096, 9095, 9098}, {-1, -1, -1},       {9116, 9117, 9021}, {9109, 9163, 9161},
      {9061, 9066, 9062}, {9058, 9071, 9063}, {-1, -1, -1},       {9133, 9134, 9135},
      {9087, 9089, 9088}, {9069, 9076, 9070},
  };
  for (int r = 0; r < 18; ++r)
    for (int c = 0; c < 3; ++c) {
      int k = 3 * r + c;
      EXPECT_EQ(kv::toolbox_slot_command(k), rows[r][c]) << "slot " << k;
      EXPECT_EQ(kv::toolbox_command(20000 + k), rows[r][c]) << "button " << 20000 + k;
    }
  EXPECT_EQ(kv::toolbox_slot_command(54), -1);
  EXPECT_EQ(kv::toolbox_slot_command(-1), -1);
  EXPECT_EQ(kv::toolbox_command(20054), 20054);
  EXPECT_EQ(kv::toolbox_command(19999), 19999);
  EXPECT_EQ(kv::toolbox_command(9082), 9082);
}

TEST(LevelRule, CommandsAboveTheLevelAreBarred) {
  ASSERT_EQ(kv::load_menus(), 0);
  struct Case {
    int command;
    bool beginner, intermediate, expert;
  };
  const Case cases[] = {
      {9082, true, true, true},    // copy: every level
      {9083, false, true, true},   // date
      {9085, false, true, true},   // move
      {9063, false, false, true},  // sector editor
      {9190, false, false, true},  // associations
      {9087, false, true, true},   // pack
      {9061, true, true, true},    // floppy copy
      {9153, true, true, true},    // a program-menu entry
      {9118, true, true, true},    // the level items themselves
      {9001, true, true, true},
      {9022, true, true, true},    // toolbox only: in no menu
      {9090, true, true, true},    // Space
      {9208, true, true, true},    // Tab
      {9203, true, true, true},    // cursor up
      {9040, true, true, true},    // a work-window command
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kv::command_allowed_at(c.command, 0), c.beginner) << c.command;
    EXPECT_EQ(kv::command_allowed_at(c.command, 1), c.intermediate) << c.command;
    EXPECT_EQ(kv::command_allowed_at(c.command, 2), c.expert) << c.command;
  }
}

TEST_F(Dispatch, BarredCommandsAreIgnoredFromKeysAndToolboxAlike) {
  kv::g_options.user_level = kv::kBeginner;
  // The date button (slot 20) is grey at beginner level, the sort switch (slot 10) is not.
  EXPECT_TRUE(kv::toolbox_slot_barred(20));
  EXPECT_FALSE(kv::toolbox_slot_barred(10));
  EXPECT_FALSE(kv::toolbox_slot_barred(12));  // empty slot: no button at all
  EXPECT_EQ(kv::toolbox_help_line(20), 0);
  EXPECT_EQ(kv::toolbox_help_line(10), 9022);
  EXPECT_EQ(kv::toolbox_help_line(12), 0);
  EXPECT_EQ(kv::command_allowed(9083), 0);

  EXPECT_EQ(kv::dispatch_main_command(9083, false).outcome, DispatchOutcome::kBarred);
  auto r = kv::dispatch_main_command(20020, false);
  EXPECT_EQ(r.outcome, DispatchOutcome::kBarred);
  EXPECT_EQ(r.command, 9083);
  kv::MainHandler h;
  h.on_key('T', kv::ui::kModCtrl);
  EXPECT_TRUE(g_seen.commands.empty());
  EXPECT_EQ(screen.beeps(), 0);  // without a message or a beep

  kv::g_options.user_level = kv::kExpert;
  EXPECT_FALSE(kv::toolbox_slot_barred(20));
  EXPECT_EQ(kv::toolbox_help_line(20), 9083);
  h.on_key('T', kv::ui::kModCtrl);
  r = kv::dispatch_main_command(20020, false);
  EXPECT_EQ(r.outcome, DispatchOutcome::kRan);
  EXPECT_EQ(g_seen.commands, (std::vector<int>{9083, 9083}));
}

TEST_F(Dispatch, ToolboxButtonClearsTheMessageLineFirst) {
  kv::show_error(2014);
  ASSERT_EQ(kv::pending_message(), 2014);
  auto r = kv::dispatch_main_command(20010, false);  // the sort switch
  EXPECT_EQ(r.outcome, DispatchOutcome::kRan);
  EXPECT_EQ(kv::pending_message(), 0);
  EXPECT_EQ(g_seen.commands, std::vector<int>{9022});
  // An empty slot does nothing more.
  kv::show_error(2014);
  r = kv::dispatch_main_command(20012, false);
  EXPECT_EQ(r.outcome, DispatchOutcome::kEmptySlot);
  EXPECT_EQ(g_seen.commands.size(), 1u);
}

TEST_F(Dispatch, UnknownAndNotYetServedNumbersDoNothing) {
  set_pane(kv::source_pane(), 'C', "\\DOCS", {"A.TXT"});
  set_pane(kv::target_pane(), 'C', "\\DOCS", {"OLD.TXT"});
  struct Case {
    int id;
    DispatchOutcome outcome;
  };
  std::vector<Case> cases = {
      {9057, DispatchOutcome::kUnknown},
      {9191, DispatchOutcome::kUnknown},
      {9027, DispatchOutcome::kUnknown},
      {0, DispatchOutcome::kUnknown},
  };
  // Two main-view commands of the table taken out of it, as commands not built yet are.
  std::vector<kv::CommandRow> table(kv::program_command_rows().begin(), kv::program_command_rows().end());
  for (auto& r : table)
    if (r.id == 9063 || r.id == 9064) {
      r.run = nullptr;
      cases.push_back({r.id, DispatchOutcome::kNotBuilt});
    }
  kv::use_command_table(table);
  ASSERT_EQ(cases.size(), 6u);
  for (const auto& c : cases) {
    auto r = kv::dispatch_main_command(c.id, false);
    EXPECT_EQ(r.outcome, c.outcome) << c.id;
    EXPECT_FALSE(r.target_synced) << c.id;
    EXPECT_FALSE(r.panes_refreshed) << c.id;
  }
  kv::use_command_table({});
  EXPECT_TRUE(g_seen.commands.empty());
  EXPECT_EQ(names_of(kv::target_pane()), std::vector<std::string>{"OLD.TXT"});
  EXPECT_EQ(kv::take_cancel(), 0);
}

TEST_F(Dispatch, PanesMustExistAndBePainted) {
  static bool exist, painted[2];
  static int under;
  exist = false;
  painted[0] = painted[1] = true;
  under = 0;
  kv::set_pane_window_hooks({[] { return exist; }, [] { return under; },
                             [](int p) { return painted[p]; }, nullptr});
  EXPECT_EQ(kv::dispatch_main_command(9082, false).outcome, DispatchOutcome::kNoPanes);
  exist = true;
  painted[1] = false;
  EXPECT_EQ(kv::dispatch_main_command(9082, false).outcome, DispatchOutcome::kRan);
  under = 1;  // now the mouse is over the unpainted Target pane
  EXPECT_EQ(kv::dispatch_main_command(9082, false).outcome, DispatchOutcome::kNotPainted);
  EXPECT_EQ(kv::dispatch_main_command(20015, false).outcome, DispatchOutcome::kNotPainted);
  painted[1] = true;
  auto r = kv::dispatch_main_command(9203, false);
  EXPECT_EQ(r.outcome, DispatchOutcome::kRan);
  EXPECT_EQ(r.pane, 1);
  kv::dispatch_command(9082, true);  // from a quick command box
  // The handlers saw the pane under the cursor and the quick-command-box flag.
  EXPECT_EQ(g_seen.commands, (std::vector<int>{9082, 9203, 9082}));
  EXPECT_EQ(g_seen.panes, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(g_seen.single, (std::vector<bool>{false, false, true}));
  // Outside a command, nothing is pending.
  EXPECT_FALSE(kv::dispatch_single_entry());
}

TEST_F(Dispatch, AfterACommandTheTargetOnTheSameDirectoryTakesTheSourceListing) {
  static bool grow_source;
  grow_source = true;
  kv::register_command(9082, [](int id) {
    record(id);
    if (grow_source) kv::pane_append_entry(kv::source_pane(), file_entry("NEW.TXT"));
  });
  kv::register_command(9026, [](int id) {
    record(id);
    kv::pane_append_entry(kv::source_pane(), file_entry("NEW2.TXT"));
  });
  set_pane(kv::source_pane(), 'C', "\\DOCS", {"A.TXT", "B.TXT"});
  kv::pane_set_selected(kv::source_pane(), 1, true);
  std::strcpy(kv::source_pane().label, "DISQUE");
  set_pane(kv::target_pane(), 'C', "\\docs", {"OLD.TXT"});

  auto r = kv::dispatch_main_command(9082, false);
  EXPECT_EQ(r.outcome, DispatchOutcome::kRan);
  EXPECT_TRUE(r.target_synced);
  EXPECT_TRUE(r.panes_refreshed);
  EXPECT_EQ(names_of(kv::target_pane()), (std::vector<std::string>{"A.TXT", "B.TXT", "NEW.TXT"}));
  EXPECT_EQ(kv::target_pane().count, kv::source_pane().count);
  EXPECT_EQ(kv::target_pane().files, 3);
  EXPECT_EQ(kv::target_pane().selected, 1);
  EXPECT_STREQ(kv::target_pane().label, "DISQUE");

  // "Fermer" is not a command after which the listings are matched.
  r = kv::dispatch_main_command(9026, false);
  EXPECT_FALSE(r.target_synced);
  EXPECT_EQ(kv::target_pane().count, 3);

  // Another directory, or another drive: the Target pane keeps its own listing.
  set_pane(kv::target_pane(), 'C', "\\DOCS\\SUB", {"OLD.TXT"});
  EXPECT_FALSE(kv::dispatch_main_command(9082, false).target_synced);
  set_pane(kv::target_pane(), 'D', "\\DOCS", {"OLD.TXT"});
  EXPECT_FALSE(kv::dispatch_main_command(9082, false).target_synced);
  EXPECT_EQ(names_of(kv::target_pane()), std::vector<std::string>{"OLD.TXT"});
  // Two panes without a path are not "the same directory".
  kv::pane_clear(kv::source_pane());
  kv::pane_clear(kv::target_pane());
  grow_source = false;
  EXPECT_FALSE(kv::dispatch_main_command(9082, false).target_synced);

  // A command that leaves a work window on screen does not refresh the panes.
  kv::register_command(9082, [](int id) {
    record(id);
    kv::g_app.work_kind = 3680;
  });
  r = kv::dispatch_main_command(9082, false);
  EXPECT_EQ(r.outcome, DispatchOutcome::kRan);
  EXPECT_FALSE(r.panes_refreshed);
}

TEST_F(Dispatch, KeysOfTheMainWindowFollowTheViewShown) {
  kv::MainHandler h;
  h.on_key('C', kv::ui::kModCtrl);
  h.on_key(kv::vk::kSpace, 0);
  h.on_key(kv::vk::kEscape, 0);
  h.on_key(kv::vk::kF1, kv::ui::kModCtrl | kv::ui::kModAlt);  // floppy copy
  h.on_key('Q', kv::ui::kModAlt);                            // no such key
  EXPECT_EQ(g_seen.commands, (std::vector<int>{9082, 9090, 9181, 9061}));

  // A report on screen: Esc is its cancel, and the main view's commands wait.
  g_seen = {};
  kv::g_app.work_kind = 3680;
  h.on_key('C', kv::ui::kModCtrl);
  h.on_command(9082);
  EXPECT_TRUE(g_seen.commands.empty());
  EXPECT_EQ(kv::take_cancel(), 0);
  h.on_key(kv::vk::kEscape, 0);
  EXPECT_TRUE(kv::cancel_pending());
  int beeps = screen.beeps();
  h.on_key(kv::vk::kEscape, 0);  // already set: a beep
  EXPECT_EQ(screen.beeps(), beeps + 1);
  EXPECT_EQ(kv::take_cancel(), 1);

  // The text editor: Esc leaves the file while editing (its handler), cancels otherwise.
  static int left;
  left = 0;
  kv::register_command(9035, [](int) { ++left; });
  kv::g_app.work_kind = 3692;
  kv::install_work_menu(3692, true);
  EXPECT_EQ(screen.menu, kv::work_menu("Cw02Menu"));
  h.on_key(kv::vk::kEscape, 0);
  EXPECT_EQ(left, 1);
  EXPECT_FALSE(kv::cancel_pending());
  kv::install_work_menu(3692, false);
  EXPECT_EQ(screen.menu, kv::work_menu("Cw01Menu"));
  h.on_key(kv::vk::kEscape, 0);
  EXPECT_EQ(left, 1);
  EXPECT_TRUE(kv::cancel_pending());
  kv::register_command(9035, nullptr);

  // Back to the main view: the level's menu.
  kv::g_app.work_kind = 0;
  kv::install_work_menu(0, false);
  EXPECT_EQ(screen.menu, &kv::main_menu(kv::kLevelExpert));
  EXPECT_EQ(kv::installed_menu(), screen.menu);
}

TEST_F(Dispatch, MenuSelectionShowsTheHelpLine) {
  kv::MainHandler h;
  kv::show_error(2014);
  h.on_menu_select(9082);
  EXPECT_EQ(kv::pending_message(), 0);
  EXPECT_EQ(kv::help_line_shown(), 9082);
  h.on_menu_select(9192);  // a work-window number past 9190
  EXPECT_EQ(kv::help_line_shown(), 0);
}

TEST_F(Dispatch, ChangingTheLevel) {
  static int hook_level;
  hook_level = -1;
  kv::set_level_changed_hook([](int l) { hook_level = l; });
  kv::install_main_menu();
  ASSERT_EQ(screen.menu, &kv::main_menu(kv::kLevelExpert));
  int set_before = screen.menus_set;

  // The current level: nothing asked, nothing changed.
  EXPECT_EQ(kv::dispatch_main_command(9137, false).outcome, DispatchOutcome::kRan);
  EXPECT_FALSE(kv::g_options_changed);
  EXPECT_EQ(screen.menus_set, set_before);
  EXPECT_EQ(hook_level, -1);

  // No standard password: the level changes at once.
  kv::dispatch_main_command(9118, false);
  EXPECT_EQ(kv::g_options.user_level, kv::kBeginner);
  EXPECT_TRUE(kv::g_options_changed);
  EXPECT_EQ(screen.menu, &kv::main_menu(kv::kLevelBeginner));
  EXPECT_EQ(screen.menu->name, "MainMenu1");
  EXPECT_TRUE(kv::find_menu_item(*screen.menu, 9118)->checked);
  EXPECT_FALSE(kv::find_menu_item(*screen.menu, 9137)->checked);
  EXPECT_EQ(hook_level, kv::kBeginner);
  EXPECT_EQ(kv::command_allowed(9083), 0);

  // With a standard password: a wrong one keeps the level, the right one changes it.
  ASSERT_TRUE(kv::set_standard_password(kv::g_options, "Secret"));
  kv::g_options_changed = false;
  kv::dispatch_main_command(9118, false);  // the level already in force: no password asked
  EXPECT_TRUE(screen.dialogs_opened().empty());
  EXPECT_FALSE(kv::g_options_changed);
  std::string why;
  ASSERT_EQ(kv::ui::script().parse("dialog COMPKEY\n  set 300 secret\n  press 1\n"
                                   "dialog COMPKEY\n  set 300 Secret\n  press 1\n",
                                   why),
            0)
      << why;
  kv::dispatch_main_command(9113, false);
  EXPECT_EQ(kv::g_options.user_level, kv::kBeginner);
  EXPECT_FALSE(kv::g_options_changed);
  EXPECT_EQ(kv::pending_message(), 2078);
  kv::MainHandler h;
  h.on_command(9113);
  EXPECT_EQ(kv::g_options.user_level, kv::kIntermediate);
  EXPECT_TRUE(kv::g_options_changed);
  EXPECT_EQ(screen.menu->name, "MainMenu2");
  EXPECT_EQ(hook_level, kv::kIntermediate);
  EXPECT_EQ(screen.dialogs_opened().size(), 2u);

  // Unanswered (the user cancels COMPKEY): no change.
  kv::dispatch_main_command(9137, false);
  EXPECT_EQ(kv::g_options.user_level, kv::kIntermediate);
}

TEST_F(Dispatch, CheckMarksOfTheShownMenuAreSetAgain) {
  kv::install_main_menu();
  kv::g_options.title_clock = 1;
  screen.checks.clear();
  kv::refresh_menu_checks();
  bool saw = false;
  for (auto [id, on] : screen.checks)
    if (id == 9126) saw = on;
  EXPECT_TRUE(saw);
  EXPECT_TRUE(kv::find_menu_item(*screen.menu, 9126)->checked);
  EXPECT_EQ(screen.checks.size(), 10u);
  // A program-menu text reaches the menu shown at once.
  int set_before = screen.menus_set;
  kv::set_program_menu_item(2, "&Notes");
  EXPECT_EQ(screen.menus_set, set_before + 1);
  EXPECT_EQ(kv::find_menu_item(*screen.menu, 9151)->text, "&Notes");
  kv::set_program_menu_item(2, "");
  // A work window's menu is the window's own affair.
  kv::install_work_menu(3688, false);
  screen.checks.clear();
  kv::refresh_menu_checks();
  EXPECT_TRUE(screen.checks.empty());
}

TEST_F(Dispatch, TheShellServesQuitTheOptionsAndTheLocks) {
  kv::install_main_menu();
  kv::MainHandler h;
  // A toggle inverts its option, marks the options changed and sets its mark at once.
  screen.checks.clear();
  h.on_command(9126);
  EXPECT_EQ(kv::g_options.title_clock, 1);
  EXPECT_TRUE(kv::g_options_changed);
  EXPECT_NE(std::find(screen.checks.begin(), screen.checks.end(), std::make_pair(9126, true)),
            screen.checks.end());
  EXPECT_TRUE(kv::find_menu_item(*screen.menu, 9126)->checked);
  h.on_command(9126);
  EXPECT_EQ(kv::g_options.title_clock, 0);
  EXPECT_TRUE(kv::g_options_changed);
  // The toggles are not the beginner's: barred there.
  kv::g_options.user_level = kv::kBeginner;
  h.on_command(9126);
  EXPECT_EQ(kv::g_options.title_clock, 0);
  kv::g_options.user_level = kv::kExpert;

  // The option dialogs open (and the user cancels them here).
  for (int c : {9053, 9173, 9077, 9177, 9068, 9167}) h.on_command(c);
  EXPECT_EQ(screen.dialogs_opened(), (std::vector<std::string>{"CONFIRM", "STARTPATH",
                                                               "VIEWOPTIONS", "NORMTAB",
                                                               "DISKOPTIONS", "KEYLOCKON"}));
  // Without a standard password the standard lock refuses with its message.
  h.on_command(9094);
  EXPECT_EQ(kv::pending_message(), 2112);

  // A registered handler takes the place of the shell's own.
  static int mine;
  mine = 0;
  kv::register_command(9093, [](int) { ++mine; });
  h.on_command(9093);
  EXPECT_EQ(mine, 1);
  EXPECT_TRUE(screen.quits.empty());
  kv::register_command(9093, nullptr);
  h.on_command(9093);
  EXPECT_EQ(screen.quits, std::vector<int>{0});
}

}  // namespace

/*
 * Drives the option commands through scripted dialog answers and checks kv::g_options, the changed
 * flag, the saved CONFIG.KV2 and the boxes shown. Each test parses its script before it calls the
 * command, since the dialogs take their answers from it while the command runs. The options,
 * hooks, backend and install folder are global state: SetUp gives each test default options and a
 * fresh recording hook, and TearDown takes the hooks and the backend back out.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "panes/host_machine.h"
#include "panes/panes_fixture.h"
#include "platform/headless/headless_backend.h"
#include "platform/password.h"
#include "platform/script.h"
#include "services/fs.h"
#include "shell/config_file.h"
#include "shell/options_dialogs.h"

namespace {

// `applied` records what the apply hook was told: -1 for not called, 0 for called with the toolbox
// unchanged, 1 for called with it changed. It is static because the hook is a lambda without
// captures and cannot reach a fixture member.
class OptionCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    prev_ = kv::ui::backend();
    kv::ui::set_backend(&person);
    m.mkdir("KV2");
    kv::set_install_dir("C:\\KV2");
    kv::options_defaults(kv::g_options);
    kv::g_options_changed = false;
    applied = -1;
    kv::OptionsHooks h;
    h.apply = [](bool toolbox_changed) { applied = toolbox_changed ? 1 : 0; };
    kv::set_options_hooks(h);
  }
  void TearDown() override {
    kv::set_options_hooks(kv::OptionsHooks{});
    kv::set_mouse_swap(nullptr);
    kv::ui::set_backend(prev_);
  }
  // A failed ASSERT here leaves only this helper, not the test that called it; the test is marked
  // failed but runs on.
  void script(const std::string& text) {
    std::string why;
    ASSERT_EQ(kv::ui::script().parse(text, why), 0) << why;
  }
  // No main window here: messages come as plain boxes.
  std::string message() const {
    return person.boxes().empty() ? std::string() : kv::cp::ansi_to_utf8(person.boxes().back());
  }
  std::string config() const { return m.host("KV2/CONFIG.KV2"); }

  static int applied;
  kvtest::HostMachine m;
  kv::headless::HeadlessBackend person;

 private:
  kv::ui::Backend* prev_ = nullptr;
};
int OptionCommands::applied = -1;

TEST_F(OptionCommands, SettingThePasswordWritesTheFileAtOnce) {
  script("dialog SETKEY\n  set 300 Geheim\n  press 1\n");
  kv::cmd_set_password();
  // The command has already written the file, so nothing is left pending for a later save.
  EXPECT_FALSE(kv::g_options_changed);
  std::string saved = kvtest::read_file(config());
  ASSERT_EQ(saved.size(), 99u);
  EXPECT_EQ(saved.find("Geheim"), std::string::npos);
  kv::Options back;
  ASSERT_EQ(kv::config_read_file("C:\\KV2\\CONFIG.KV2", back), 0);
  EXPECT_TRUE(kv::standard_password_matches(back, "Geheim"));

  // Now the password is asked first; a wrong one ends the command.
  script("dialog COMPKEY\n  set 300 geheim\n  press 1\n");
  // "geheim" differs from the stored "Geheim" only in its first letter, so this also shows that
  // case counts. COMPKEY stays the last dialog: SETKEY is not reached.
  kv::cmd_set_password();
  EXPECT_EQ(message(), "ERREUR  : Mot de passe incorrect");
  EXPECT_EQ(person.dialogs_opened().back(), "COMPKEY");

  // The right one, then "&Supprimer" and "Ok": no password any more.
  script("dialog COMPKEY\n  set 300 Geheim\n  press 1\ndialog SETKEY\n  press 210\ndialog SETKEY\n  press 1\n");
  kv::cmd_set_password();
  ASSERT_EQ(kv::config_read_file("C:\\KV2\\CONFIG.KV2", back), 0);
  EXPECT_FALSE(kv::standard_password_set(back));
}

TEST_F(OptionCommands, TabWidthIsScrolledByScript) {
  const std::string path = m.host("transcript.txt");
  kv::ui::transcript_open(path);
  // 8, +1, two page steps to 20, -1, then the thumb: a value past the end stops at 30;
  // a scroll line on a control that is no scroll bar is refused and changes nothing.
  script("dialog NORMTAB\n  scroll 606 +1\n  scroll 606 page+\n  scroll 606 page+\n"
         "  scroll 606 -1\n  scroll 607 5\n  press 1\n");
  // The steps run 8, 9, then 20 after both pages, then 19; control 607 is refused and "press 1"
  // stores 19.
  kv::cmd_tab_width();
  EXPECT_EQ(kv::g_options.tab_width, 19);
  EXPECT_TRUE(kv::g_options_changed);
  script("dialog NORMTAB\n  scroll 606 99\n  press 1\n");
  kv::cmd_tab_width();
  EXPECT_EQ(kv::g_options.tab_width, 30);
  // "home" moves the bar, but "press 2" drops the change, so the 30 from the run before stays.
  script("dialog NORMTAB\n  scroll 606 home\n  press 2\n");
  kv::cmd_tab_width();
  EXPECT_EQ(kv::g_options.tab_width, 30);
  kv::ui::transcript_open("");
  const std::string t = kvtest::read_file(path);
  EXPECT_NE(t.find("  606: scroll 8 (2..30)"), std::string::npos) << t;
  EXPECT_NE(t.find("SCROLL 607 refused: not a scroll bar"), std::string::npos) << t;
}

TEST_F(OptionCommands, DefaultsAskThePasswordThenConfirm) {
  ASSERT_TRUE(kv::set_standard_password(kv::g_options, "pw"));
  // The toolbox is hidden first so that going back to the defaults changes it; otherwise the hook
  // would report 0 at the end and not 1.
  kv::g_options.toolbox = 0;
  kv::g_options.tab_width = 3;
  script("dialog COMPKEY\n  set 300 pw\n  press 1\ndialog OPTDEFAULT\n  press 2\n");
  kv::config_defaults();
  EXPECT_EQ(kv::g_options.tab_width, 3);  // "Annuler"
  EXPECT_EQ(applied, -1);
  // The cancelled run left the password in place, so it has to be given again here.
  script("dialog COMPKEY\n  set 300 pw\n  press 1\ndialog OPTDEFAULT\n  press 1\n");
  kv::config_defaults();
  EXPECT_EQ(kv::g_options.tab_width, 8);
  EXPECT_FALSE(kv::standard_password_set(kv::g_options));
  EXPECT_TRUE(kv::g_options_changed);
  EXPECT_EQ(applied, 1);  // the toolbox came back: the window is laid out again
}

TEST_F(OptionCommands, ReloadTakesTheSavedOptions) {
  kv::g_options.tab_width = 12;
  ASSERT_EQ(kv::config_save(), 0);
  kv::g_options.tab_width = 20;
  kv::g_options_changed = true;
  script("dialog OPTRELOAD\n  press 1\n");
  kv::cmd_reload_options();
  EXPECT_EQ(kv::g_options.tab_width, 12);
  EXPECT_FALSE(kv::g_options_changed);
  // The toolbox is the same in the saved and the current options, so the hook is called with
  // false.
  EXPECT_EQ(applied, 0);
}

TEST_F(OptionCommands, KeyboardLocks) {
  kv::lock_with_standard_password();
  EXPECT_EQ(message(), "ERREUR  : Vous n'avez pas encore défini le mot de passe standard");

  // The first KEYLOCKON is confirmed with no text, which brings a box and the dialog again; the
  // second sets "sesame". "Sesame" is then refused for its capital, and "sesame" unlocks.
  script("dialog KEYLOCKON\n  press 1\ndialog KEYLOCKON\n  set 300 sesame\n  press 1\n"
         "dialog KEYLOCKOFF\n  set 300 Sesame\n  press 1\ndialog KEYLOCKOFF\n  set 300 sesame\n  press 1\n");
  kv::lock_keyboard();
  // done() shows that the command used up the whole script, so no expected dialog was left out.
  EXPECT_TRUE(kv::ui::script().done());
  ASSERT_EQ(person.boxes().size(), 3u);  // 2112, 2010, one wrong text: the right one unlocked
  EXPECT_EQ(kv::cp::ansi_to_utf8(person.boxes()[person.boxes().size() - 2]), "ERREUR  : Aucune entrée effectuée");
  EXPECT_EQ(message(), "ERREUR  : Mot de passe incorrect");

  ASSERT_TRUE(kv::set_standard_password(kv::g_options, "std"));
  // "sesame" belonged to the earlier lock and no longer opens this one: only the standard password
  // "std" does.
  script("dialog FASTLOCK\n  press 1\ndialog KEYLOCKOFF\n  set 300 sesame\n  press 1\n"
         "dialog KEYLOCKOFF\n  set 300 std\n  press 1\n");
  kv::lock_with_standard_password();
  EXPECT_TRUE(kv::ui::script().done());
  EXPECT_EQ(person.boxes().size(), 4u);  // one more wrong text, then the standard password
}

TEST_F(OptionCommands, SwappedMouseButtonsAreWarnedAbout) {
  static std::vector<bool> calls;
  calls.clear();
  // The hook returns the state before the call, as the program expects: false answers true,
  // meaning the buttons were swapped. The command learns the state by switching the swap off, then
  // restores it with a second call, which gives {false, true}.
  kv::set_mouse_swap([](bool on) {
    calls.push_back(on);
    return !on;  // they were swapped
  });
  script("dialog LEFTHAND\n  press 2\n");
  kv::cmd_mouse_buttons();
  EXPECT_EQ(calls, (std::vector<bool>{false, true}));  // swapped back at once
  EXPECT_EQ(person.dialogs_opened().back(), "LEFTHAND");
  // "press 1" in the warning goes on to MOUSEKEYS, where checking 505 sets mouse_mode to 1; "press
  // 2" above ended the command at the warning.
  script("dialog LEFTHAND\n  press 1\ndialog MOUSEKEYS\n  check 505 1\n  press 1\n");
  kv::cmd_mouse_buttons();
  EXPECT_EQ(kv::g_options.mouse_mode, 1);
  EXPECT_TRUE(kv::g_options_changed);
}

}  // namespace

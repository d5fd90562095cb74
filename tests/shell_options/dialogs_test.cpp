/*
 * Drives the option dialogs without a window: a DataDialogHost built from the real template stands
 * for the dialog, and the tests pass clicks, typed text and scroll actions straight to the dialog
 * procedure. The procedures work on the fixture's options record, so each test looks at the host
 * for what is shown and at the record for what was stored. In these dialogs control 1 is "Ok" and
 * control 2 is "Annuler", with results 1 and 0. A second attempt takes a new procedure and a new
 * host.
 */
#include <gtest/gtest.h>

#include "panes/panes_fixture.h"
#include "platform/dialog_state.h"
#include "platform/password.h"
#include "shell/options_dialogs.h"

namespace {

using kv::ui::DataDialogHost;

// Gives every test a record of defaults and a recording screen, which catches the error lines that
// some procedures draw. The backend is global, so the one found at the start goes back in
// TearDown.
class OptionDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    prev_ = kv::ui::backend();
    kv::ui::set_backend(&screen);
    kv::options_defaults(o);
    changed = false;
  }
  void TearDown() override { kv::ui::set_backend(prev_); }

  // The dialog as the user sees it: its template, a host over plain data, init done.
  struct Open {
    std::unique_ptr<DataDialogHost> host;
  };
  // Init fills the controls from the record, so a test has to prepare the options before it calls
  // this. An unknown name fails the test and gives a null pointer.
  std::unique_ptr<DataDialogHost> open(const char* name, kv::ui::DialogProc& proc) {
    const kv::ui::DialogTemplate* t = kv::ui::find_dialog(name);
    EXPECT_NE(t, nullptr) << name;
    if (!t) return nullptr;
    auto h = std::make_unique<DataDialogHost>(*t);
    proc.init(*h);
    return h;
  }
  static void press(DataDialogHost& h, kv::ui::DialogProc& p, int id) {
    p.command(h, id, kv::ui::kNotifyClicked);
  }
  // The text goes in before the notice, so a procedure that reads the control on a change finds
  // the new text.
  static void type(DataDialogHost& h, kv::ui::DialogProc& p, int id, const std::string& t) {
    h.set_text(id, t);
    p.command(h, id, kv::ui::kNotifyChanged);
  }

  kvtest::RecordingBackend screen;
  kv::Options o;
  bool changed = false;

 private:
  kv::ui::Backend* prev_ = nullptr;
};

TEST_F(OptionDialogs, TemplatesHoldTheControlsTheProceduresUse) {
  struct Case { const char* name; std::vector<int> ids; } cases[] = {
      {"CONFIRM", {200, 201, 1, 2}},         {"STARTPATH", {504, 505, 506, 507, 1, 2}},
      {"LEFTHAND", {1, 2}},                  {"MOUSEKEYS", {504, 505, 1, 2}},
      {"VIEWOPTIONS", {504, 505, 1, 2}},     {"NORMTAB", {606, 607, 1, 2}},
      {"DISKOPTIONS", {200, 201, 202, 203, 204, 1, 2}},
      {"SETKEY", {300, 210, 1, 2}},          {"COMPKEY", {300, 1, 2}},
      {"OPTRELOAD", {1, 2}},                 {"OPTDEFAULT", {1, 2}},
      {"KEYLOCKON", {300, 1, 2}},            {"KEYLOCKOFF", {300, 1}},
      {"FASTLOCK", {1, 2}},
  };
  // A missing template stops the test, since its controls could not be looked up; a missing
  // control is only noted, so one run lists them all.
  for (const auto& c : cases) {
    const kv::ui::DialogTemplate* t = kv::ui::find_dialog(c.name);
    ASSERT_NE(t, nullptr) << c.name;
    for (int id : c.ids) EXPECT_NE(t->find(id), nullptr) << c.name << " " << id;
  }
  const auto* off = kv::ui::find_dialog("KEYLOCKOFF");
  EXPECT_EQ(off->find(2), nullptr);  // only "Ok"
  EXPECT_TRUE(off->find(300)->password);
  EXPECT_EQ(kv::ui::find_dialog("SETKEY")->find(300)->limit, 20);
  EXPECT_EQ(kvtest::ansi("Messages de confirmation"), kv::ui::find_dialog("CONFIRM")->caption);
}

TEST_F(OptionDialogs, CheckBoxDialogsStoreOnOkOnly) {
  {
    kv::optdlg::ConfirmProc p(o, changed);
    auto h = open("CONFIRM", p);
    EXPECT_TRUE(h->checked(200));
    EXPECT_TRUE(h->checked(201));
    // The box is cleared but the dialog is left by "Annuler", so confirm_each must still be 1 and
    // the changed flag still false. The next block clears the same box and leaves by "Ok".
    h->set_check(201, false);
    press(*h, p, 2);
    EXPECT_TRUE(h->ended());
    EXPECT_EQ(h->result(), 0);
    EXPECT_EQ(o.confirm_each, 1);
    EXPECT_FALSE(changed);
  }
  {
    kv::optdlg::ConfirmProc p(o, changed);
    auto h = open("CONFIRM", p);
    h->set_check(201, false);
    press(*h, p, 1);
    EXPECT_EQ(h->result(), 1);
    EXPECT_EQ(o.confirm_all, 1);
    EXPECT_EQ(o.confirm_each, 0);
    EXPECT_TRUE(changed);
  }
  {
    kv::optdlg::DiskOptionsProc p(o, changed);
    auto h = open("DISKOPTIONS", p);
    EXPECT_FALSE(h->checked(200));
    EXPECT_TRUE(h->checked(201));
    EXPECT_FALSE(h->checked(204));
    EXPECT_TRUE(h->checked(203));
    // Three boxes are switched and 200 and 201 are left as they opened, so the five fields below
    // cover both cases: a new choice is stored and an untouched one is kept.
    h->set_check(204, true);
    h->set_check(203, false);
    h->set_check(202, true);
    press(*h, p, 1);
    EXPECT_EQ(o.check_35, 1);
    EXPECT_EQ(o.erase_first_track, 0);
    EXPECT_EQ(o.high_density, 1);
    EXPECT_EQ(o.check_525, 1);
    EXPECT_EQ(o.format_full, 0);
  }
}

TEST_F(OptionDialogs, RadioDialogs) {
  kv::optdlg::StartPathProc sp(o, changed);
  auto h = open("STARTPATH", sp);
  EXPECT_TRUE(h->checked(506));  // the default: root of the Windows drive
  h->tick_radio(507);
  press(*h, sp, 1);
  EXPECT_EQ(o.start_dir, kv::kStartNone);

  kv::optdlg::MouseKeysProc mk(o, changed);
  h = open("MOUSEKEYS", mk);
  EXPECT_TRUE(h->checked(504));
  h->tick_radio(505);
  press(*h, mk, 1);
  EXPECT_EQ(o.mouse_mode, 1);

  kv::optdlg::ViewOptionsProc vo(o, changed);
  h = open("VIEWOPTIONS", vo);
  EXPECT_TRUE(h->checked(505));
  // "Ok" on an untouched dialog must not count as a display change; the second procedure picks the
  // other button and must report one.
  press(*h, vo, 1);
  EXPECT_FALSE(vo.display_changed());
  kv::optdlg::ViewOptionsProc vo2(o, changed);
  h = open("VIEWOPTIONS", vo2);
  h->tick_radio(504);
  press(*h, vo2, 1);
  EXPECT_TRUE(vo2.display_changed());
  EXPECT_EQ(o.bold_selection, 0);
}

TEST_F(OptionDialogs, TabWidthBarShowsTheValueWhileItMoves) {
  using A = kv::ui::ScrollAction;
  kv::optdlg::NormTabProc p(o, changed);
  auto h = open("NORMTAB", p);
  // Both start at 0, which is neither expected end, so a range that was never set cannot pass.
  int lo = 0, hi = 0;
  h->scroll_range(606, lo, hi);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 30);
  EXPECT_EQ(h->scroll_pos(606), 8);
  EXPECT_EQ(h->get_text(607), kvtest::ansi("8 Caractères"));
  // Each action and where it leaves the bar and its text: arrows by one, page steps to the
  // multiples of 10, the ends, the thumb; never outside 2..30.
  struct Step { A action; int thumb; int want; } steps[] = {
      {A::LineDown, 0, 9},  {A::PageDown, 0, 10}, {A::PageDown, 0, 20}, {A::PageDown, 0, 30},
      {A::PageDown, 0, 30}, {A::LineDown, 0, 30}, {A::PageUp, 0, 20},   {A::LineUp, 0, 19},
      {A::PageUp, 0, 10},   {A::PageUp, 0, 2},    {A::LineUp, 0, 2},    {A::Track, 17, 17},
      {A::Bottom, 0, 30},   {A::Top, 0, 2},
  };
  // The steps form a chain, each starting where the one before left the bar, so their order
  // matters. Page up from 19 goes to 10, not 9, and page up from 10 would reach 0 but stops at 2.
  for (const Step& s : steps) {
    p.scroll(*h, 606, s.action, s.thumb);
    EXPECT_EQ(h->scroll_pos(606), s.want) << int(s.action);
    EXPECT_EQ(h->get_text(607), kvtest::ansi((std::to_string(s.want) + " Caractères").c_str()));
  }
  EXPECT_EQ(o.tab_width, 8);  // nothing taken before "Ok"
  p.scroll(*h, 606, A::Track, 12);
  press(*h, p, 1);
  EXPECT_TRUE(h->ended());
  EXPECT_EQ(o.tab_width, 12);

  // "Annuler" keeps the width; a width out of range in the file starts at the nearer end.
  o.tab_width = 45;
  kv::optdlg::NormTabProc q(o, changed);
  h = open("NORMTAB", q);
  EXPECT_EQ(h->scroll_pos(606), 30);
  q.scroll(*h, 606, A::LineUp, 0);
  press(*h, q, 2);
  EXPECT_EQ(o.tab_width, 45);
}

TEST_F(OptionDialogs, SetKeyKeepsRemovesOrSets) {
  // The blocks share one record and build on each other: "first" is kept, then replaced by
  // "second", then removed, and "third" is set anew for the last one.
  ASSERT_TRUE(kv::set_standard_password(o, "first"));
  {
    kv::optdlg::SetKeyProc p(o);
    auto h = open("SETKEY", p);
    EXPECT_EQ(h->get_text(300), "");  // never shows the password
    // "Ok" on an empty entry means keep, not remove; removal has its own button, 210.
    press(*h, p, 1);
    EXPECT_EQ(p.action(), kv::optdlg::SetKeyProc::kKeep);
    EXPECT_TRUE(kv::standard_password_matches(o, "first"));
  }
  {
    kv::optdlg::SetKeyProc p(o);
    auto h = open("SETKEY", p);
    type(*h, p, 300, "second");
    press(*h, p, 1);
    EXPECT_EQ(p.action(), kv::optdlg::SetKeyProc::kSet);
    EXPECT_TRUE(kv::standard_password_matches(o, "second"));
    // A password set through the dialog is stored in its one-way form, never as typed.
    EXPECT_TRUE(kv::pw::field_hashed(o.password));
  }
  {
    kv::optdlg::SetKeyProc p(o);
    auto h = open("SETKEY", p);
    press(*h, p, 210);
    EXPECT_FALSE(h->ended());
    EXPECT_TRUE(kv::standard_password_set(o));  // only "Ok" removes it
    press(*h, p, 1);
    EXPECT_EQ(p.action(), kv::optdlg::SetKeyProc::kRemove);
    EXPECT_FALSE(kv::standard_password_set(o));
  }
  {
    ASSERT_TRUE(kv::set_standard_password(o, "third"));
    kv::optdlg::SetKeyProc p(o);
    auto h = open("SETKEY", p);
    // The removal is only pending after 210, so "Annuler" drops it and "third" still matches.
    press(*h, p, 210);
    press(*h, p, 2);
    EXPECT_EQ(h->result(), 0);
    EXPECT_TRUE(kv::standard_password_matches(o, "third"));
  }
}

TEST_F(OptionDialogs, StandardPasswordQuestion) {
  ASSERT_TRUE(kv::set_standard_password(o, "Abc"));
  kv::optdlg::CompKeyProc p(o);
  auto h = open("COMPKEY", p);
  // Only the case of the first letter differs from the stored "Abc". One wrong answer ends this
  // dialog with result 0, unlike the keyboard lock below, which keeps asking.
  type(*h, p, 300, "abc");
  press(*h, p, 1);
  EXPECT_TRUE(h->ended());
  EXPECT_EQ(h->result(), 0);
  EXPECT_EQ(screen.last(), "ERREUR  : Mot de passe incorrect");
  kv::optdlg::CompKeyProc q(o);
  h = open("COMPKEY", q);
  type(*h, q, 300, "Abc");
  press(*h, q, 1);
  EXPECT_EQ(h->result(), 1);
}

TEST_F(OptionDialogs, KeyboardLock) {
  kv::optdlg::KeyLockOnProc on;
  auto h = open("KEYLOCKON", on);
  // "Ok" with nothing typed gives a message and leaves the dialog open, so the lock cannot start
  // with an empty password.
  press(*h, on, 1);
  EXPECT_FALSE(h->ended());
  EXPECT_EQ(screen.last(), "ERREUR  : Aucune entrée effectuée");
  type(*h, on, 300, "open sesame");
  press(*h, on, 1);
  EXPECT_EQ(h->result(), 1);
  EXPECT_EQ(on.text(), "open sesame");

  // The check reads the text held by the first procedure through a reference, so that procedure
  // has to live as long as this one.
  kv::optdlg::KeyLockOffProc off([&](const std::string& t) { return t == on.text(); });
  h = open("KEYLOCKOFF", off);
  press(*h, off, 2);  // Esc does not end the lock
  EXPECT_FALSE(h->ended());
  for (const char* wrong : {"", "Open sesame", "open sesame "}) {
    // Emptied each time so that the message checked below belongs to this attempt and not to the
    // one before.
    screen.lines.clear();
    type(*h, off, 300, wrong);
    press(*h, off, 1);
    EXPECT_FALSE(h->ended()) << wrong;
    EXPECT_EQ(screen.last(), "ERREUR  : Mot de passe incorrect");
    // A refused entry is wiped, so the next attempt starts from an empty control.
    EXPECT_EQ(h->get_text(300), "");
  }
  type(*h, off, 300, "open sesame");
  press(*h, off, 1);
  EXPECT_TRUE(h->ended());
  EXPECT_EQ(h->result(), 1);
}

}  // namespace

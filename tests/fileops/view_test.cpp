// The view family: the view store in its temporary file, scrolling, fonts, selection, and
// save, copy and delete from a view on real files.
#include "fileops/fileops_commands.h"
#include "fileops/view_commands.h"
#include "fileops/view_window.h"
#include "fixture.h"
#include "services/fs.h"
#include "shell/main_handler.h"

namespace {

class View : public fotest::Machine {
 protected:
  void SetUp() override {
    Machine::SetUp();
    use_grid_screen([](kv::ui::Metrics& m) {
      m.window.max_width = 12;
      m.oem.max_width = 8;
      m.oem.height = 12;
    });
  }
  // A located-files view over C:\WORK: a header line, then one file line per name.
  void file_view(const std::vector<std::string>& names) {
    ASSERT_EQ(kv::open_report_window(3700), 0);
    ASSERT_EQ(kv::view_store_open(), 0);
    kv::add_view_text("Fichiers de C:\\WORK");
    for (const std::string& n : names) {
      file("WORK/" + n, 100 + n.size());
      std::string listing = n.substr(0, n.find('.'));
      listing.resize(9, ' ');
      listing += n.substr(n.find('.') + 1);
      kv::add_view_file_line(listing, "C:\\WORK\\" + n);
    }
    ASSERT_EQ(kv::view_store_finish(), 0);
    kv::view_reset_scroll(true);
    kv::view_enable_commands(true);
  }
  const kv::ui::WorkWindowDisplay& shown() { return screen.view().work; }
  uint16_t flags(uint32_t i) { return kv::view_line(i)->flags; }
  void command(int id) { kv::dispatch_command(id); }
};

TEST_F(View, HundredThousandLinesScrollByFourAndReadBackFromTheFile) {
  ASSERT_EQ(kv::open_report_window(3702), 0);
  ASSERT_EQ(kv::view_store_open(), 0);
  const std::string temp = kv::view_store().file_name;
  ASSERT_EQ(kv::add_view_text("ligne 0"), 0);
  // Growing never moves the records already held (no copy of them all while paging waits).
  const kv::ViewLineRecord* first = kv::view_line(0);
  for (int i = 1; i < 100000; ++i) ASSERT_EQ(kv::add_view_text("ligne " + std::to_string(i)), 0);
  EXPECT_EQ(kv::view_line(0), first);
  std::vector<std::string> across;
  ASSERT_EQ(kv::view_read_lines(16382, 4, across), 0);
  EXPECT_EQ(across, (std::vector<std::string>{"ligne 16382", "ligne 16383", "ligne 16384", "ligne 16385"}));
  // Lines still waiting in the write buffer read back as well as those in the file.
  std::vector<std::string> got;
  ASSERT_EQ(kv::view_read_lines(99998, 5, got), 0);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], "ligne 99999");
  ASSERT_EQ(kv::view_store_finish(), 0);
  kv::view_reset_scroll(true);
  EXPECT_EQ(kv::view_scroll_unit(), 4u);
  EXPECT_EQ(kv::view_scroll_max(), 24999u);
  EXPECT_EQ(shown().v_total, 25000);
  EXPECT_EQ(shown().rows.front().text, "ligne 0");
  command(9192);  // Ctrl+PageDown
  EXPECT_EQ(kv::view_top_line(), 99996u);
  EXPECT_EQ(shown().rows.front().text, "ligne 99996");
  EXPECT_EQ(shown().rows.size(), 4u);
  kv::view_vscroll(kv::ui::ScrollAction::Track, 12345);
  EXPECT_EQ(shown().rows.front().text, "ligne 49380");
  kv::view_vscroll(kv::ui::ScrollAction::LineUp, 0);
  EXPECT_EQ(shown().rows.front().text, "ligne 49376");
  // The store is a private temporary file of ours, gone with the view.
  EXPECT_NE(temp.find("KV_"), std::string::npos);
  EXPECT_EQ(kv::fs_exists(temp.c_str()), 0);
  kv::set_cancel();
  kv::schedule_step(kv::kStepWaitClose);
  run_steps();
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_NE(kv::fs_exists(temp.c_str()), 0);
}

TEST_F(View, ScrollBarsAnswerArrowsTrackAndThumb) {
  ASSERT_EQ(kv::open_report_window(3700), 0);
  ASSERT_EQ(kv::view_store_open(), 0);
  for (int i = 0; i < 1000; ++i) kv::add_view_text("ligne " + std::to_string(i));
  kv::view_store_finish();
  kv::view_reset_scroll(true);
  kv::MainHandler h;
  const kv::ui::Rect v = shown().vbar;
  auto click = [&](int x, int y) {
    h.on_mouse(kv::ui::MouseKind::Down, x, y, kv::ui::kButtonLeft, 0);
    h.on_mouse(kv::ui::MouseKind::Up, x, y, 0, 0);
  };
  click(v.x + 2, v.y + v.h - 2);  // the down arrow
  EXPECT_EQ(kv::view_top_line(), 1u);
  click(v.x + 2, v.y + 2);        // the up arrow
  EXPECT_EQ(kv::view_top_line(), 0u);
  click(v.x + 2, v.y + v.h / 2);  // the track below the thumb: a page
  const uint32_t page = (shown().rect.h / 16);
  EXPECT_EQ(kv::view_top_line(), page);
  // The thumb dragged to the end of the track.
  kv::view_vscroll(kv::ui::ScrollAction::Top, 0);
  h.on_mouse(kv::ui::MouseKind::Down, v.x + 2, v.y + v.w + 2, kv::ui::kButtonLeft, 0);
  h.on_mouse(kv::ui::MouseKind::Move, v.x + 2, v.y + v.h + 50, kv::ui::kButtonLeft, 0);
  h.on_mouse(kv::ui::MouseKind::Up, v.x + 2, v.y + v.h + 50, 0, 0);
  EXPECT_EQ(kv::view_top_line(), 999u);
  EXPECT_EQ(shown().rows.front().text, "ligne 999");
  // The horizontal bar's right arrow.
  const kv::ui::Rect hb = shown().hbar;
  click(hb.x + hb.w - 2, hb.y + 2);
  EXPECT_EQ(shown().h_pos, 1);
  EXPECT_EQ(shown().x_offset, 8);
}

TEST_F(View, SmallCountsGiveUnitOneAndEmptyViewsNoHorizontalRange) {
  struct Case {
    int lines;
    uint32_t unit, max;
  } cases[] = {{0, 1, 0}, {1, 1, 0}, {29999, 1, 29998}, {30000, 2, 14999}, {60000, 3, 19999}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.lines);
    ASSERT_EQ(kv::open_report_window(3700), 0);
    ASSERT_EQ(kv::view_store_open(), 0);
    for (int i = 0; i < k.lines; ++i) kv::add_view_text("x");
    kv::view_store_finish();
    kv::view_reset_scroll(true);
    EXPECT_EQ(kv::view_scroll_unit(), k.unit);
    EXPECT_EQ(kv::view_scroll_max(), k.max);
    EXPECT_EQ(shown().h_total, k.lines ? 400 : 1);
    kv::view_store_free();
    kv::close_report_window();
  }
}

TEST_F(View, CommandsWaitForTheListThenSelectByMouseKeyAndMenu) {
  file_view({"A.TXT", "B.TXT", "C.TXT"});
  kv::view_enable_commands(false);
  int beeps = screen.beeps();
  command(9050);
  EXPECT_EQ(screen.beeps(), beeps + 1);
  EXPECT_FALSE(flags(1) & kv::kLineSelected);
  // Esc still stops the command filling the view.
  command(9027);
  EXPECT_EQ(kv::take_cancel(), 1);
  kv::view_enable_commands(true);

  command(9050);  // all file lines, not the header
  EXPECT_FALSE(flags(0) & kv::kLineSelected);
  for (uint32_t i = 1; i <= 3; ++i) EXPECT_TRUE(flags(i) & kv::kLineSelected);
  EXPECT_TRUE(shown().rows[2].selected);
  command(9052);
  for (uint32_t i = 0; i <= 3; ++i) EXPECT_FALSE(flags(i) & kv::kLineSelected);
  // The top line is the header: it cannot be selected.
  command(9051);
  EXPECT_EQ(message(), "ERREUR  : Impossible de sélectionner cette ligne");
  // A click on the row of B.TXT toggles it; a click on the header does nothing.
  const auto& w = shown();
  kv::MainHandler h;
  h.on_mouse(kv::ui::MouseKind::Down, w.rect.x + 20, w.rect.y + 2 + 2 * 16 + 3, kv::ui::kButtonLeft, 0);
  EXPECT_TRUE(flags(2) & kv::kLineSelected);
  h.on_mouse(kv::ui::MouseKind::Down, w.rect.x + 20, w.rect.y + 2 + 3, kv::ui::kButtonLeft, 0);
  EXPECT_FALSE(flags(0) & kv::kLineSelected);
  EXPECT_EQ(kv::view_line_path(2), "C:\\WORK\\B.TXT");
  EXPECT_EQ(kv::view_line_path(0), "");
  // Fonts.
  command(9047);
  EXPECT_EQ(shown().font, kv::ui::FontKind::Oem);
  EXPECT_EQ(shown().line_height, 12);
  command(9029);
  EXPECT_EQ(shown().font, kv::ui::FontKind::Window);
  EXPECT_EQ(shown().char_width, 12);
  command(9028);
  EXPECT_EQ(shown().font, kv::ui::FontKind::Fixed);
  // A pending cancel request makes every command beep.
  kv::set_cancel();
  beeps = screen.beeps();
  command(9050);
  EXPECT_EQ(screen.beeps(), beeps + 1);
  kv::take_cancel();
}

TEST_F(View, TreeViewsStartWithTheOemFont) {
  ASSERT_EQ(kv::open_report_window(3704), 0);
  ASSERT_EQ(kv::view_store_open(), 0);
  kv::view_reset_scroll(true);
  EXPECT_EQ(shown().font, kv::ui::FontKind::Oem);
}

TEST_F(View, SaveAsRefusesAnExistingFileAndWritesANewOneLineByLine) {
  file_view({"A.TXT", "B.TXT"});
  file("OUT/EXISTS.TXT", 0);
  kvtest::write_file(c("OUT/EXISTS.TXT"), "keep me");
  EXPECT_EQ(kv::view_save_to("C:\\OUT\\EXISTS.TXT"), 2029);
  EXPECT_EQ(message(), "ERREUR : Ce fichier existe déjà");
  EXPECT_EQ(kvtest::read_file(c("OUT/EXISTS.TXT")), "keep me");

  // Through the menu: the file box names a new file.
  script("dialog FSEL\n  set 802 OUT\n  press 1\ndialog FSEL\n  set 802 SAVED.TXT\n  press 1\n");
  command(9049);
  std::string saved = kvtest::read_file(c("OUT/SAVED.TXT"));
  std::string listing_a = "A        TXT";
  listing_a.resize(47, ' ');
  EXPECT_EQ(saved, "Fichiers de C:\\WORK\r\n" + listing_a + "C:\\WORK\\A.TXT\r\n" +
                       std::string("B        TXT").append(35, ' ') + "C:\\WORK\\B.TXT\r\n");
}

TEST_F(View, MenuItemsAreEnabledOneByOneWhenTheListIsComplete) {
  // The items of the view menu and whether each may be chosen once the list is complete.
  const struct {
    int id;
    bool located;   // in a list of located files (3700)
    bool file_view;  // in the view of a file (3688)
  } items[] = {
      {9049, true, true},  {9027, true, true},   {9050, true, true},  {9052, true, true},
      {9051, true, true},  {9030, true, true},   {9031, true, true},  {9028, true, true},
      {9029, true, true},  {9047, true, true},
      {9048, true, true},    // printing from a view
      {9046, false, true},   // "Fichier suivant": only a file view has it
  };
  for (int title : {3700, 3688}) {
    SCOPED_TRACE(title);
    ASSERT_EQ(kv::open_report_window(title), 0);
    ASSERT_EQ(kv::view_store_open(), 0);
    for (const auto& it : items) {
      const kv::ui::MenuItem* m = screen.menu_item(it.id);
      ASSERT_NE(m, nullptr) << it.id;
      EXPECT_TRUE(m->grayed) << "before the list is complete: " << it.id;
    }
    kv::add_view_text("une ligne");
    ASSERT_EQ(kv::view_store_finish(), 0);
    kv::view_enable_commands(true);
    for (const auto& it : items)
      EXPECT_EQ(!screen.menu_item(it.id)->grayed, title == 3700 ? it.located : it.file_view) << it.id;
    // The accelerator of an item the view does not offer does nothing.
    if (title == 3700) {
      const size_t dialogs = screen.dialogs_opened().size();
      command(9046);
      EXPECT_EQ(screen.dialogs_opened().size(), dialogs);
      EXPECT_TRUE(kv::work_window_open());
    }
    kv::close_report_window();
  }
}

TEST_F(View, DeleteFromAViewStrikesTheLinesOfTheDeletedFiles) {
  file_view({"A.TXT", "B.TXT", "C.TXT"});
  fotest::fs::permissions(c("WORK/C.TXT"), fotest::fs::perms::owner_read);  // read-only
  command(9050);
  kv::view_line(2)->flags &= uint16_t(~kv::kLineSelected);  // keep B.TXT
  script("dialog VDELETE\n  check 623 0\n  press 1\n");
  command(9031);
  // Without the protected-files choice the read-only file stops the deletion.
  EXPECT_FALSE(fotest::fs::exists(c("WORK/A.TXT")));
  EXPECT_TRUE(fotest::fs::exists(c("WORK/C.TXT")));
  EXPECT_TRUE(flags(1) & kv::kLineStruck);
  EXPECT_FALSE(flags(1) & (kv::kLineFile | kv::kLineSelected));
  EXPECT_FALSE(flags(3) & kv::kLineStruck);
  EXPECT_TRUE(shown().rows[1].struck);
  // Again with protected files allowed.
  script("dialog VDELETE\n  check 622 1\n  check 623 0\n  press 1\n");
  command(9031);
  EXPECT_FALSE(fotest::fs::exists(c("WORK/C.TXT")));
  EXPECT_TRUE(fotest::fs::exists(c("WORK/B.TXT")));
  EXPECT_TRUE(flags(3) & kv::kLineStruck);
  // "Tout" no longer selects the struck lines.
  command(9050);
  EXPECT_FALSE(flags(1) & kv::kLineSelected);
  EXPECT_FALSE(flags(3) & kv::kLineSelected);
  EXPECT_TRUE(flags(2) & kv::kLineSelected);
  // Nothing selected: 2014.
  command(9052);
  command(9031);
  EXPECT_EQ(message(), "ERREUR : Aucun élément sélectionné");
}

TEST_F(View, DeleteWithConfirmationNobodyAnsweringDeletesNothing) {
  file_view({"A.TXT"});
  command(9050);
  script("dialog VDELETE\n  check 623 1\n  press 1\n");
  command(9031);
  EXPECT_TRUE(fotest::fs::exists(c("WORK/A.TXT")));
  EXPECT_FALSE(flags(1) & kv::kLineStruck);
  EXPECT_EQ(screen.open_modeless_count(), 0);
}

TEST_F(View, DeleteWithConfirmationTakesEachAnswerInTurn) {
  file_view({"A.TXT", "B.TXT", "C.TXT"});
  command(9050);
  // "&Suivant" keeps A.TXT, "S&upprimer" deletes B.TXT, "Annuler" stops before C.TXT.
  script("dialog VDELETE\n  check 623 1\n  press 1\n"
         "dialog DELETE4\n  press 634\ndialog DELETE4\n  press 633\ndialog DELETE4\n  press 2\n");
  command(9031);
  EXPECT_TRUE(fotest::fs::exists(c("WORK/A.TXT")));
  EXPECT_FALSE(fotest::fs::exists(c("WORK/B.TXT"))) << transcript();
  EXPECT_TRUE(fotest::fs::exists(c("WORK/C.TXT")));
  EXPECT_FALSE(flags(1) & kv::kLineStruck);
  EXPECT_TRUE(flags(2) & kv::kLineStruck);
  EXPECT_FALSE(flags(3) & kv::kLineStruck);
  EXPECT_EQ(screen.open_modeless_count(), 0);
}

TEST_F(View, CopyFromAViewAsksANewNameForATargetThatExists) {
  panes("\\WORK", "\\OUT");
  file_view({"A.TXT", "B.TXT"});
  kvtest::write_file(c("OUT/A.TXT"), "old");
  command(9050);
  script("dialog VCOPY\n  set 613 NEWA\n  press 1\n");
  command(9030);
  EXPECT_EQ(kvtest::read_file(c("OUT/A.TXT")), "old");
  EXPECT_EQ(kvtest::read_file(c("OUT/NEWA.TXT")), kvtest::read_file(c("WORK/A.TXT")));
  EXPECT_EQ(kvtest::read_file(c("OUT/B.TXT")), kvtest::read_file(c("WORK/B.TXT")));
  EXPECT_FALSE(flags(1) & (kv::kLineSelected | kv::kLineDone));
  EXPECT_TRUE(flags(1) & kv::kLineFile);
  EXPECT_EQ(kv::g_changed_drive, 'C');
  EXPECT_EQ(screen.open_modeless_count(), 0);
  // "Annuler" in VCOPY ends the whole copy.
  command(9050);
  script("dialog VCOPY\n  press 2\n");
  command(9030);
  EXPECT_FALSE(fotest::fs::exists(c("OUT/A.TX")));
  EXPECT_TRUE(flags(1) & kv::kLineSelected);
  // Without a target path: 2009.
  kv::pane_clear(kv::target_pane());
  command(9030);
  EXPECT_EQ(message(), "ERREUR : Répertoire cible non défini");
}

}  // namespace

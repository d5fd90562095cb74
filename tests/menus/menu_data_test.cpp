// The menus as the user sees them: the items of each level, their texts, pop-ups, check
// marks and the help line behind every item.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "services/messages.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "shell/menus.h"
#include "shell/options.h"

namespace {

using kv::ui::MenuBar;
using kv::ui::MenuItem;

// Menu texts are held as ANSI bytes while the expected strings below are written in UTF-8, so a
// text is converted here before it is compared. Without it, every accented text would differ.
std::string u8(const std::string& ansi) { return kv::cp::ansi_to_utf8(ansi); }

// Every command item with the texts of the pop-ups above it.
struct Placed {
  int id;
  std::string text;            // UTF-8
  std::vector<std::string> path;  // UTF-8 pop-up texts, outermost first
};

// Walks the menu depth first. One path vector serves the whole recursion: a pop-up's text is
// pushed before its items are visited and popped after them, so at any item it holds just the
// pop-ups above. For 9138 that is "&Répertoire", then "Sour&ce". Anything without sub-items counts
// as a command.
void collect(const std::vector<MenuItem>& items, std::vector<std::string>& path,
             std::vector<Placed>& out) {
  for (const auto& it : items) {
    // This test has to come first: a separator without sub-items would otherwise fall through to
    // the last branch and be recorded as a command.
    if (it.separator) continue;
    if (!it.items.empty()) {
      path.push_back(u8(it.text));
      collect(it.items, path, out);
      path.pop_back();
    } else {
      // The path is copied into the record, so the later pop_back calls do not change what was
      // stored.
      out.push_back({it.id, u8(it.text), path});
    }
  }
}

// Keeps menu order and keeps duplicates, so its size can be compared with that of commands_of to
// find a command placed twice.
std::vector<Placed> placed(const MenuBar& bar) {
  std::vector<std::string> path;
  std::vector<Placed> out;
  collect(bar.items, path, out);
  return out;
}

// The set drops order and repeats. It suits comparisons of which commands a level offers, not of
// how often or where they appear.
std::set<int> commands_of(const MenuBar& bar) {
  std::set<int> s;
  for (const auto& p : placed(bar)) s.insert(p.id);
  return s;
}

// The 49 commands of the beginner menu, listed in full. This is a set of command numbers and is
// used unqualified; kv::kBeginner is the user level.
const std::set<int> kBeginner = {9082, 9084, 9093, 9117, 9132, 9003, 9002, 9004, 9181, 9139,
                                 9143, 9141, 9138, 9142, 9140, 9185, 9189, 9187, 9184, 9188,
                                 9186, 9054, 9055, 9092, 9021, 9061, 9066, 9175, 9171, 9172,
                                 9118, 9113, 9137, 9149, 9150, 9151, 9152, 9153, 9154, 9155,
                                 9156, 9157, 9158, 9109, 9110, 9111, 9108, 9107, 9001};
// The 17 commands that the expert menu has and the intermediate one lacks. The intermediate set is
// derived from this list, so a command that moves between these two levels must be moved here as
// well.
const std::set<int> kExpertOnly = {9063, 9064, 9065, 9073, 9074, 9078, 9095, 9100, 9101,
                                   9103, 9105, 9112, 9164, 9176, 9182, 9183, 9190};

// The menus, the option record, the check hook and the program-menu texts are global and outlive a
// test, so the fixture resets them around each one. Command registrations are not reset here; a
// test that registers handlers must remove them itself.
class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test goes on to look
    // up items in menus that did not load.
    ASSERT_EQ(kv::load_menus(), 0);
    kv::options_defaults(kv::g_options);
    kv::set_menu_check(nullptr);
  }
  void TearDown() override {
    kv::set_menu_check(nullptr);
    // An empty text returns each program entry to the blank, grey state that the program-menu test
    // expects when it starts.
    for (int k = 0; k < kv::kProgramMenuEntries; ++k) kv::set_program_menu_item(k, "");
    kv::options_defaults(kv::g_options);
  }
};

TEST_F(Menus, EachLevelHasItsNumberOfItemsAndItsCommands) {
  const MenuBar& b = kv::main_menu(kv::kLevelBeginner);
  const MenuBar& i = kv::main_menu(kv::kLevelIntermediate);
  const MenuBar& e = kv::main_menu(kv::kLevelExpert);
  EXPECT_EQ(b.name, "MainMenu1");
  EXPECT_EQ(i.name, "MainMenu2");
  EXPECT_EQ(e.name, "MainMenu3");
  // The three totals agree with the lists above: 49 numbers in the beginner set, and 132 expert
  // commands less the 17 expert-only ones leaves 115.
  EXPECT_EQ(kv::menu_command_count(b), 49);
  EXPECT_EQ(kv::menu_command_count(i), 115);
  EXPECT_EQ(kv::menu_command_count(e), 132);

  EXPECT_EQ(commands_of(b), kBeginner);
  // The intermediate set is computed from the expert menu instead of being listed, so a command
  // missing from both menus shows up only in the totals above.
  std::set<int> inter;
  for (int c : commands_of(e))
    if (!kExpertOnly.count(c)) inter.insert(c);
  EXPECT_EQ(commands_of(i), inter);
  // Each command appears once.
  EXPECT_EQ(placed(e).size(), commands_of(e).size());
}

TEST_F(Menus, LowerLevelsShowTheExpertPopupsAndTextsWithoutLooseSeparators) {
  // Keyed by command number, which works because each command stands once in the expert menu; a
  // second placing would overwrite the first.
  std::map<int, Placed> expert;
  for (auto& p : placed(kv::main_menu(kv::kLevelExpert))) expert[p.id] = p;
  for (int level : {kv::kLevelBeginner, kv::kLevelIntermediate}) {
    const MenuBar& bar = kv::main_menu(level);
    for (const auto& p : placed(bar)) {
      // Checked before the lookups below, because operator[] on the map would insert a blank
      // record for an unknown number and the failure would then read as a wrong text.
      ASSERT_TRUE(expert.count(p.id)) << p.id;
      EXPECT_EQ(p.text, expert[p.id].text) << p.id;
      EXPECT_EQ(p.path, expert[p.id].path) << p.id;
    }
    // Held in a std::function because the lambda calls itself for nested pop-ups, which it could
    // not do through an auto variable.
    std::function<void(const std::vector<MenuItem>&, bool)> walk =
        [&](const std::vector<MenuItem>& items, bool bar_level) {
          // Also protects front() and back() below, which are undefined on an empty vector. A
          // failure here leaves only this call of the lambda, not the test.
          ASSERT_FALSE(items.empty()) << "empty pop-up at level " << level;
          // Only pop-ups are checked for a separator at either end; the bar itself is exempt. The
          // check for two separators in a row applies to both.
          if (!bar_level) {
            EXPECT_FALSE(items.front().separator) << "level " << level;
            EXPECT_FALSE(items.back().separator) << "level " << level;
          }
          for (size_t k = 1; k < items.size(); ++k)
            EXPECT_FALSE(items[k].separator && items[k - 1].separator) << "level " << level;
          for (const auto& it : items)
            if (!it.items.empty()) walk(it.items, false);
        };
    walk(bar.items, true);
  }
  // The beginner has no packing: the whole pop-up goes.
  std::vector<std::string> tops;
  for (const auto& p : kv::main_menu(kv::kLevelBeginner).items) tops.push_back(u8(p.text));
  EXPECT_EQ(tops, (std::vector<std::string>{"&Fichier", "&Répertoire", "&Disque", "&Spécial",
                                            "&Options", "&Programme", "&Aide"}));
  // Emptied before reuse, or the expert names would be appended to the seven beginner ones.
  tops.clear();
  for (const auto& p : kv::main_menu(kv::kLevelExpert).items) tops.push_back(u8(p.text));
  EXPECT_EQ(tops, (std::vector<std::string>{"&Fichier", "&Répertoire", "&Compactage", "&Disque",
                                            "&Spécial", "&Options", "&Programme", "&Aide"}));
}

TEST_F(Menus, ItemTextsArePreciseToTheAccentAndKey) {
  struct Case {
    int id;
    const char* text;
    std::vector<std::string> path;
  };
  // In each text "&" stands before the access key and the part after the tab is the shortcut
  // shown. The path lists the pop-ups from the bar inwards, so 9181 lies in "&Sélectionner" inside
  // "&Répertoire".
  const Case cases[] = {
      {9082, "&Copier\t^C", {"&Fichier"}},
      {9085, "Dé&placer\t^P", {"&Fichier"}},
      {9080, "&Vérifier\t^V", {"&Fichier"}},
      {9104, "Anal&yser\t^Y", {"&Fichier"}},
      {9095, "Editer en &binaire\t^B", {"&Fichier"}},
      {9103, "Chercher &zone texte", {"&Fichier"}},
      {9093, "&Quitter\t^Q", {"&Fichier"}},
      {9117, "Créer un &répertoire\t^E", {"&Répertoire"}},
      {9134, "&Arbre des répertoires\t^F5", {"&Répertoire"}},
      {9132, "&Dialogue...\t^M", {"&Répertoire", "&Sélectionner"}},
      {9181, "&Annuler\tEsc", {"&Répertoire", "&Sélectionner"}},
      {9138, "&Changement de disque\tIns", {"&Répertoire", "Sour&ce"}},
      {9140, "Ré&pertoire parent\tBackspace", {"&Répertoire", "Sour&ce"}},
      {9188, "&Répertoire principal\tShift+Del", {"&Répertoire", "Ci&ble"}},
      {9186, "Ré&pertoire parent\tShift+Backspace", {"&Répertoire", "Ci&ble"}},
      {9055, "Vers so&urce\t^F8", {"&Répertoire"}},
      {9021, "Infor&mations\tF8", {"&Répertoire"}},
      {9089, "&Décompacter\t^F2", {"&Compactage"}},
      {9070, "Com&parer l'archivage\tAltGr+F8", {"&Disque"}},
      {9072, "C&lusters défectueux\tAltGr+8", {"&Disque"}},
      {9065, "Chercher &zone texte\tAltGr+3", {"&Disque"}},
      {9136, "C&onfigurer l'imprimante...\t^Z", {"&Spécial"}},
      {9179, "&Kestrelvane...", {"&Spécial", "&Récupération"}},
      {9176, "&SYSTEM.INI...", {"&Spécial", "&Fichiers INI"}},
      {9024, "Table &ASCII/ANSI > 32", {"&Spécial", "&Informations"}},
      {9171, "Taille de fenêtre &1\tF9", {"&Spécial"}},
      {9123, "Boîte à &outils", {"&Options"}},
      {9127, "Réc&upération KV", {"&Options"}},
      {9113, "&Intermédiaire", {"&Options"}},
      {9146, "I&nitialiser les options...", {"&Options"}},
      {9077, "Afficha&ge des sélections...", {"&Options"}},
      {9163, "MS-&DOS\t^J", {"&Programme"}},
      {9161, "E&xécuter...\t^X", {"&Programme"}},
      {9107, "&Utiliser l'aide", {"&Aide"}},
      {9001, "&A propos de KV...", {"&Aide"}},
  };
  std::map<int, Placed> expert;
  for (auto& p : placed(kv::main_menu(kv::kLevelExpert))) expert[p.id] = p;
  for (const auto& c : cases) {
    ASSERT_TRUE(expert.count(c.id)) << c.id;
    EXPECT_EQ(expert[c.id].text, c.text) << c.id;
    EXPECT_EQ(expert[c.id].path, c.path) << c.id;
  }
  // Inside, the texts are ANSI: é is the single byte 0xE9, the key text follows a real tab.
  const MenuItem* it = kv::find_menu_item(kv::main_menu(kv::kLevelExpert), 9085);
  ASSERT_NE(it, nullptr);
  // The hex escape ends at "&" because that is not a hex digit. Were the next letter one of a to
  // f, the literal would have to be split after \xE9.
  EXPECT_EQ(it->text, "D\xE9&placer\t^P");
}

TEST_F(Menus, EveryCommandOfTheMenusAndTheToolboxHasAHelpLine) {
  std::set<int> missing;
  for (int c : commands_of(kv::main_menu(kv::kLevelExpert))) {
    // The range matters because menu_help_line returns the number itself for menu commands but 0
    // just outside, at 9000 and 9191, as the end of this test checks.
    ASSERT_GE(c, 9001);
    ASSERT_LE(c, 9190);
    EXPECT_EQ(kv::menu_help_line(c), c);
    if (!kv::has_text(c)) missing.insert(c);
  }
  // Toolbox commands are checked separately since some, such as 9022, are in no menu. Empty slots
  // give -1 and are passed over by the c > 0 test.
  for (int k = 0; k < kv::kToolboxSlots; ++k) {
    int c = kv::toolbox_slot_command(k);
    if (c > 0 && !kv::has_text(c)) missing.insert(c);
  }
  // The about box (9001) has no help line in the message table: its line stays empty.
  for (int c : missing) EXPECT_EQ(c, 9001) << "no help line for " << c;
  EXPECT_EQ(kv::cp::ansi_to_utf8(kv::text(9082)), "Copie des fichiers et répertoires sélectionnés");
  EXPECT_EQ(kv::cp::ansi_to_utf8(kv::text(9022)), "Tri de l'affichage par nom ou par extension");
  EXPECT_EQ(kv::menu_help_line(9191), 0);
  EXPECT_EQ(kv::menu_help_line(9000), 0);
  EXPECT_EQ(kv::menu_help_line(0), 0);
}

TEST_F(Menus, CheckMarksFollowTheOptionsAndTheLevel) {
  const int toggles[] = {9123, 9126, 9127, 9122, 9125, 9124, 9128};
  // Defaults: toolbox, recovery and toolbox help on; expert level.
  const MenuBar& e = kv::main_menu(kv::kLevelExpert);
  // Seven option toggles and the three level items. Exactly one level item is marked, here 9137
  // for expert.
  std::map<int, bool> want = {{9123, true},  {9126, false}, {9127, true},  {9122, true},
                              {9125, false}, {9124, false}, {9128, false}, {9118, false},
                              {9113, false}, {9137, true}};
  for (auto [c, on] : want) EXPECT_EQ(kv::find_menu_item(e, c)->checked, on) << c;

  kv::g_options.title_clock = 1;
  kv::g_options.toolbox = 0;
  // The level mark follows the option, not the menu that is asked for: with the intermediate level
  // set, the expert menu too marks 9113 and leaves 9137 unmarked.
  kv::g_options.user_level = kv::kIntermediate;
  for (int level : {1, 2}) {
    const MenuBar& bar = kv::main_menu(level);
    EXPECT_TRUE(kv::find_menu_item(bar, 9126)->checked);
    EXPECT_FALSE(kv::find_menu_item(bar, 9123)->checked);
    EXPECT_TRUE(kv::find_menu_item(bar, 9113)->checked);
    EXPECT_FALSE(kv::find_menu_item(bar, 9137)->checked);
  }
  // The toggles exist only from the intermediate level on; the level items in all three.
  for (int c : toggles) EXPECT_EQ(kv::find_menu_item(kv::main_menu(0), c), nullptr) << c;
  EXPECT_TRUE(kv::find_menu_item(kv::main_menu(0), 9113)->checked);

  // A registered state wins over the option record; the level marks stay the level's.
  kv::set_menu_check([](int c) { return c == 9128; });
  const MenuBar& bar = kv::main_menu(kv::kLevelExpert);
  // The hook replaces the options instead of adding to them: 9127 is on by default yet loses its
  // mark, while 9128 is off by default and gains one.
  for (int c : toggles) EXPECT_EQ(kv::find_menu_item(bar, c)->checked, c == 9128) << c;
  // The hook answers false for 9113, so a mark here shows that level items do not go through it.
  EXPECT_TRUE(kv::find_menu_item(bar, 9113)->checked);
  // Items that are no toggles carry no mark.
  EXPECT_FALSE(kv::find_menu_item(bar, 9082)->checked);
}

TEST_F(Menus, ProgramMenuItemsTakeTheUserTextsInAllLevels) {
  for (int level = 0; level < 3; ++level)
    for (int k = 0; k < kv::kProgramMenuEntries; ++k) {
      const MenuItem* it = kv::find_menu_item(kv::main_menu(level), kv::kProgramMenuFirst + k);
      ASSERT_NE(it, nullptr);
      EXPECT_TRUE(it->grayed);
      EXPECT_EQ(it->text, "");
    }
  kv::set_program_menu_item(0, "&Bloc-notes");
  // Entries are stored as ANSI, hence the conversion on the way in and u8 on the way out. Index 9
  // is the last entry, 9158; the two calls after this use indexes just outside the range.
  kv::set_program_menu_item(9, kv::cp::utf8_to_ansi("&Télécom"));
  kv::set_program_menu_item(10, "ignored");
  kv::set_program_menu_item(-1, "ignored");
  // While running an entry is not built, a named entry stays grey as well.
  if (!kv::command_built(9149)) {
    EXPECT_TRUE(kv::find_menu_item(kv::main_menu(2), 9149)->grayed);
  }
  // Empty handlers make the ten entries count as built. An entry is enabled only when it has both
  // a handler and a text, which is why 9150, built but unnamed, is still grey below.
  for (int k = 0; k < kv::kProgramMenuEntries; ++k) kv::register_command(9149 + k, [](int) {});
  for (int level = 0; level < 3; ++level) {
    const MenuBar& bar = kv::main_menu(level);
    EXPECT_EQ(kv::find_menu_item(bar, 9149)->text, "&Bloc-notes");
    EXPECT_FALSE(kv::find_menu_item(bar, 9149)->grayed);
    EXPECT_EQ(u8(kv::find_menu_item(bar, 9158)->text), "&Télécom");
    EXPECT_TRUE(kv::find_menu_item(bar, 9150)->grayed);
  }
  // Emptied again: grey.
  kv::set_program_menu_item(0, "");
  EXPECT_TRUE(kv::find_menu_item(kv::main_menu(2), 9149)->grayed);
  // The fixture does not undo registrations, so without this line later tests would find these
  // entries built.
  for (int k = 0; k < kv::kProgramMenuEntries; ++k) kv::register_command(9149 + k, nullptr);
  // They sit at the end of "&Programme", after the fixed entries.
  const auto& prog = kv::main_menu(kv::kLevelExpert).items[6];
  // Position 6 holds only for the expert bar; the beginner bar has no "&Compactage" and its
  // "&Programme" is at 5. The name is checked before the position is relied on.
  ASSERT_EQ(u8(prog.text), "&Programme");
  EXPECT_EQ(prog.items.back().id, 9158);
  EXPECT_EQ(prog.items.front().id, 9163);
}

TEST_F(Menus, WorkWindowMenus) {
  const MenuBar* r = kv::work_menu("Cw01Menu");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->items.size(), 1u);
  EXPECT_EQ(r->items[0].id, 9027);
  EXPECT_EQ(r->items[0].text, "&Annuler");
  // The single command sits directly on the bar, with no pop-up around it.
  EXPECT_TRUE(r->items[0].items.empty());

  struct Case {
    const char* menu;
    int id;
    const char* text;
    const char* popup;
  };
  // Texts belong to a menu, not to a command number: 9027 is "&Annuler" in Cw01Menu but
  // "&Quitter\tEsc" in Cw11Menu. Each case therefore names its menu.
  const Case cases[] = {
      {"Cw02Menu", 9043, "&Enregistrer\tF2", "&Fichier"},
      {"Cw02Menu", 9045, "&Annuler\tAlt+Backspace", "&Edition"},
      {"Cw02Menu", 9033, "Co&pier\tCtrl+Ins", "&Edition"},
      {"Cw02Menu", 9039, "&Tout sélectionner\tF5", "&Edition"},
      {"Cw02Menu", 9038, "&Maj. = Min.\tF9", "&Recherche"},
      {"Cw02Menu", 9041, "&OEM (System)\t^O", "&Police"},
      {"Cw11Menu", 9049, "&Enregistrer sous...\t^E", "&Fichier"},
      {"Cw11Menu", 9027, "&Quitter\tEsc", "&Fichier"},
      {"Cw11Menu", 9051, "&Première ligne\tBarre d'espace", "&Sélection"},
      {"Cw11Menu", 9031, "&Supprimer...\t^S", "&Sélection"},
      {"Cw11Menu", 9029, "ANSI &Proportionnel\t^P", "&Police"},
      {"Cw11Menu", 9028, "ANSI &Non Proportionnel\t^N", "&Police"},
      {"Cw12Menu", 9007, "&Informations\t^I", "&Fichier"},
      {"Cw12Menu", 9018, "Annuler l'édition du &caractère\tDel", "&Edition"},
      {"Cw12Menu", 9019, "Annuler l'édition du &fichier\t^Del", "&Edition"},
      {"Cw12Menu", 9008, "&ASCII / HEX\tTab", "&Edition"},
      {"Cw12Menu", 9012, "O&ctet (8 Bits)\t^1", "&Affichage"},
      {"Cw12Menu", 9011, "&Long (32 Bits)\t^4", "&Affichage"},
      {"Cw13Menu", 9014, "&Charger...\t^C", "&Secteur"},
      {"Cw13Menu", 9017, "&Enregistrer...\t^E", "&Secteur"},
      {"Cw13Menu", 9006, "&Quitter\tEsc", "&Secteur"},
      {"Cw13Menu", 9020, "Annuler l'édition du &secteur\t^Del", "&Edition"},
      {"Cw13Menu", 9010, "&Mot (16 Bits)\t^2", "&Affichage"},
  };
  for (const auto& c : cases) {
    const MenuBar* bar = kv::work_menu(c.menu);
    ASSERT_NE(bar, nullptr) << c.menu;
    // Without this flag a command missing from the menu would pass unnoticed, since the
    // comparisons run only on a match.
    bool found = false;
    for (const auto& p : placed(*bar))
      if (p.id == c.id) {
        found = true;
        EXPECT_EQ(p.text, c.text) << c.menu << " " << c.id;
        EXPECT_EQ(p.path, std::vector<std::string>{c.popup}) << c.menu << " " << c.id;
      }
    EXPECT_TRUE(found) << c.menu << " " << c.id;
  }
  // Every work-window command lies in the work windows' own number ranges, or is the view's
  // SHA-256 list of a checksum run (9260).
  for (const char* m : {"Cw01Menu", "Cw02Menu", "Cw11Menu", "Cw12Menu", "Cw13Menu"})
    for (int c : commands_of(*kv::work_menu(m)))
      EXPECT_TRUE((c >= 9005 && c <= 9052) || (c >= 9192 && c <= 9201) || c == 9260) << m << " " << c;
  // The totals catch added or lost items that the case table does not list.
  EXPECT_EQ(kv::menu_command_count(*kv::work_menu("Cw11Menu")), 13);
  EXPECT_EQ(kv::menu_command_count(*kv::work_menu("Cw02Menu")), 14);
  EXPECT_EQ(kv::work_menu("Cw99Menu"), nullptr);
  EXPECT_EQ(kv::work_menu(nullptr), nullptr);
}

TEST_F(Menus, WorkWindowKindChoosesTheMenu) {
  struct Case {
    int kind;
    bool editing;
    const char* menu;
  };
  // Only 3692 appears with both editing states, and its menu changes with them. The last two rows
  // lie just outside the known kinds and must give no menu name at all.
  const Case cases[] = {
      {3680, false, "Cw01Menu"}, {3687, false, "Cw01Menu"}, {3706, false, "Cw01Menu"},
      {3708, false, "Cw01Menu"}, {3710, false, "Cw01Menu"}, {3688, false, "Cw11Menu"},
      {3691, false, "Cw11Menu"}, {3694, false, "Cw11Menu"}, {3705, false, "Cw11Menu"},
      {3711, false, "Cw11Menu"}, {3712, false, "Cw11Menu"}, {3692, true, "Cw02Menu"},
      {3692, false, "Cw01Menu"}, {3693, false, "Cw12Menu"}, {3709, false, "Cw13Menu"},
      {3679, false, nullptr},    {3713, false, nullptr},
  };
  for (const auto& c : cases) {
    const char* got = kv::menu_name_for_work_kind(c.kind, c.editing);
    if (!c.menu) EXPECT_EQ(got, nullptr) << c.kind;
    else EXPECT_STREQ(got, c.menu) << c.kind;
  }
  // Kind 0 means that no work window is open, so the menu name then comes from the user level.
  kv::g_options.user_level = kv::kBeginner;
  EXPECT_STREQ(kv::menu_name_for_work_kind(0, false), "MainMenu1");
}

}  // namespace

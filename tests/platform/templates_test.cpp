#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/dialog.h"
#include "platform/dialog_state.h"
#include "platform/resources.h"

using kv::ui::ControlKind;
using kv::ui::DialogTemplate;

TEST(DialogTemplates, EveryShippedTemplateParsesAndNamesAreUnique) {
  std::set<std::string> names;
  int files = 0;
  for (auto path : kv::res::list("dialogs/")) {
    if (path.size() < 4 || path.substr(path.size() - 4) != ".dlg") continue;
    ++files;
    std::vector<DialogTemplate> t;
    int bad = kv::ui::parse_dialogs(std::string(kv::res::get(path)), t);
    EXPECT_EQ(bad, 0) << path << " line " << bad;
    for (const auto& d : t) {
      EXPECT_TRUE(names.insert(d.name).second) << "dialog " << d.name << " defined twice";
      std::set<int> ids;
      for (const auto& c : d.controls) {
        if (c.id != -1) {
          EXPECT_TRUE(ids.insert(c.id).second) << d.name << " control " << c.id;
        }
      }
    }
  }
  EXPECT_GT(files, 0);
  EXPECT_NE(kv::ui::find_dialog("GETNAME"), nullptr);
}

TEST(DialogTemplates, ParserReadsFieldsAndRejectsBadLines) {
  std::vector<DialogTemplate> t;
  ASSERT_EQ(kv::ui::parse_dialogs(
                "# c\nDIALOG X 100 50 \"Caption \\\"é\\\"\" modeless\n"
                "EDIT 421 1 2 3 4 limit=8 \"a\\\\b\"\n"
                "RADIO 365 0 0 10 10 group disabled \"&R\"\n"
                "BUTTON 1 0 0 10 10 default \"Ok\"\nEND\n",
                t),
            0);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].caption, "Caption \"\xE9\"");  // ANSI é
  EXPECT_TRUE(t[0].modeless);
  ASSERT_EQ(t[0].controls.size(), 3u);
  EXPECT_EQ(t[0].controls[0].kind, ControlKind::Edit);
  EXPECT_EQ(t[0].controls[0].limit, 8);
  EXPECT_EQ(t[0].controls[0].text, "a\\b");
  EXPECT_TRUE(t[0].controls[1].group);
  EXPECT_TRUE(t[0].controls[1].disabled);
  EXPECT_TRUE(t[0].controls[2].is_default);

  struct Bad { const char* text; int line; };
  const Bad bad[] = {
      {"DIALOG X 1 1 \"c\"\nWIDGET 1 0 0 1 1\nEND\n", 2},      // unknown kind
      {"DIALOG X 1 1 \"c\"\nEDIT 1 0 0 1\nEND\n", 2},          // missing size
      {"DIALOG X 1 1 \"c\"\nEDIT 1 0 0 1 1 bogus\nEND\n", 2},  // unknown flag
      {"EDIT 1 0 0 1 1\n", 1},                                   // outside a dialog
      {"DIALOG X 1 1 \"c\"\nTEXT 1 0 0 1 1 \"open\n", 2},       // unclosed quote
      {"DIALOG X 1 1 \"c\"\nTEXT 1 0 0 1 1\n", 3},              // no END
  };
  for (const auto& b : bad) {
    std::vector<DialogTemplate> o;
    EXPECT_EQ(kv::ui::parse_dialogs(b.text, o), b.line) << b.text;
  }
}

TEST(DialogTemplates, RadioGroupsRunFromOneGroupFlagToTheNext) {
  // In DISPMUS the two filter radios have edit fields and a label between them.
  const kv::ui::DialogTemplate* tpl = kv::ui::find_dialog("DISPMUS");
  ASSERT_NE(tpl, nullptr);
  EXPECT_EQ(tpl->radio_group(511), tpl->radio_group(512));
  EXPECT_NE(tpl->radio_group(512), tpl->radio_group(315));
  EXPECT_EQ(tpl->radio_group(315), tpl->radio_group(319));
  EXPECT_EQ(tpl->radio_group(314), -1);  // an edit field
  kv::ui::DataDialogHost h(*tpl);
  for (int first : {511, 512}) {
    int second = first == 511 ? 512 : 511;
    h.tick_radio(first);
    h.tick_radio(315);
    h.tick_radio(second);
    EXPECT_FALSE(h.checked(first));
    EXPECT_TRUE(h.checked(second));
    EXPECT_TRUE(h.checked(315));
  }
}

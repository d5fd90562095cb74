// Every command the main view serves reaches its code: from the menu, the toolbox and the
// keys alike, none of them falls through as a number without a server.
#include <vector>

#include "machine_fixture.h"
#include "shell/dispatcher.h"

namespace {

class MainViewCommands : public mvtest::MainViewTest {
 protected:
  void fill() override {
    mkdir("SUB");
    file("A.TXT");
    file("B.DOC");
  }
  void SetUp() override {
    mvtest::MainViewTest::SetUp();
    rows(10);
    go(0, 'D', "\\");
    go(1, 'D', "\\");
    ASSERT_EQ(kv::g_panes[0].count, 3);
  }
};

TEST_F(MainViewCommands, EveryPaneAndSelectionCommandHasItsServer) {
  // Dialogs that these open are cancelled by the headless screen.
  const int served[] = {9003, 9002, 9004, 9181, 9132, 9106, 9022, 9139, 9143, 9141, 9138, 9142,
                        9140, 9185, 9189, 9187, 9184, 9188, 9186, 9054, 9055, 9092, 9026,
                        9090, 9208, 9174, 9202, 9203, 9204, 9205, 9206, 9207};
  for (int id : served) {
    SCOPED_TRACE(id);
    go(0, 'D', "\\");
    go(1, 'D', "\\");
    kv::DispatchResult r = kv::dispatch_main_command(id, false);
    EXPECT_EQ(r.outcome, kv::DispatchOutcome::kRan);
  }
  // 9022 switched the sort of the running panes; switching it again leaves the listing
  // options as they were for the tests that follow.
  EXPECT_TRUE(kv::g_listing_options.by_extension);
  kv::dispatch_main_command(9022, false);
  EXPECT_FALSE(kv::g_listing_options.by_extension);
}

TEST_F(MainViewCommands, DisplayFilterFromTheMenuAndTheToolboxOpensItsDialog) {
  // Slot 9 of the toolbox is 9106; Ctrl+G is its key.
  ASSERT_EQ(kv::toolbox_slot_command(9), 9106);
  script("dialog DISPMUS\n press 2\n");
  key("Ctrl+G");
  ASSERT_FALSE(screen.dialogs_opened().empty());
  EXPECT_EQ(screen.dialogs_opened().back(), "DISPMUS");
  const size_t before = screen.dialogs_opened().size();
  script("dialog DISPMUS\n press 2\n");
  kv::dispatch_main_command(kv::kToolboxFirst + 9, false);
  ASSERT_EQ(screen.dialogs_opened().size(), before + 1);
  EXPECT_EQ(screen.dialogs_opened().back(), "DISPMUS");
}

// The since date is chosen with the six scroll bars of DISPMUSDATE, by script as a user
// would: "Ok" takes them, "Annuler" keeps the date chosen before.
TEST_F(MainViewCommands, SinceDateIsScrolledByScript) {
  const kv::ListingOptions saved = kv::g_listing_options;
  kv::g_listing_options.since = kv::DateFields{};
  script("dialog DISPMUS\n press 309\n"
         "dialog DISPMUSDATE\n scroll 416 31\n scroll 413 +1\n scroll 411 page+\n scroll 411 +1\n"
         " scroll 415 end\n scroll 412 page+\n scroll 414 -1\n press 1\n"
         "dialog DISPMUS\n check 308 1\n press 1\n");
  key("Ctrl+G");
  // 31 January 1980, one month on: February 1991 has 28 days, the day follows.
  EXPECT_TRUE(kv::g_listing_options.since_enabled);
  EXPECT_TRUE(kv::g_listing_options.since == (kv::DateFields{28, 2, 11, 23, 15, 0}));
  script("dialog DISPMUS\n press 309\ndialog DISPMUSDATE\n scroll 413 home\n press 2\n"
         "dialog DISPMUS\n press 1\n");
  key("Ctrl+G");
  EXPECT_TRUE(kv::g_listing_options.since == (kv::DateFields{28, 2, 11, 23, 15, 0}));
  kv::g_listing_options = saved;
}

// Each drive button shows the face of its kind of drive: the floppy A: reports disk changes,
// the host directories C: and D: do not.
TEST_F(MainViewCommands, DriveButtonsShowTheFaceOfTheirKindOfDrive) {
  int seen = 0;
  for (const auto& b : kv::g_pane_windows[0].buttons) {
    if (b.id < kv::kPaneDriveButton0 || b.id >= kv::kPaneDriveButton0 + 26) continue;
    ++seen;
    const int d = b.id - kv::kPaneDriveButton0;
    SCOPED_TRACE(d);
    EXPECT_EQ(b.picture, d == 0 ? "pane/drive_removable" : "pane/drive_fixed");
    EXPECT_EQ(b.text, std::string(1, char('A' + d)) + ":");
  }
  EXPECT_EQ(seen, 3);
}

}  // namespace

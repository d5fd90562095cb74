// Directory information on FAT volumes made by the test (exact sector and cluster figures),
// and new directory on a host directory.
#include <cstring>

#include "fileops/fileops_commands.h"
#include "panes/listing_options.h"
#include "fixture.h"
#include "services/fs.h"
#include "shell/main_handler.h"

namespace {

// Runs the directory information and new directory commands with scripted dialog answers and
// checks the texts the dialogs showed. The fixture adds two freshly formatted floppy images as D
// and E; tests fill them, point the panes at them, select entries, queue a script and dispatch the
// command. The texts are then read back from the transcript. After each test the machine is shut
// down before fsck.fat examines both images.
class DirInfo : public fotest::Machine {
 protected:
  void extra_drives() override {
    std::string why;
    // Two 1.44 MB volumes: 512-byte sectors, one sector per cluster.
    ASSERT_EQ(kv::dos::fat_format_image(dir / "d.img", 0, "", why), 0) << why;
    ASSERT_EQ(kv::dos::fat_format_image(dir / "e.img", 0, "", why), 0) << why;
    add_drive_line("D=image:" + (dir / "d.img"));
    add_drive_line("E=image:" + (dir / "e.img"));
  }
  // The volumes written to are checked by fsck.fat once the machine is shut down.
  void TearDown() override {
    Machine::TearDown();
    ASSERT_TRUE(kvtest::require_tool("fsck.fat"));
    for (const char* img : {"d.img", "e.img"}) {
      std::string out;
      EXPECT_EQ(kvtest::run("fsck.fat -n " + (dir / img) + " 2>&1", &out), 0) << out;
    }
  }
  // Makes a file of exactly size bytes. A failed ASSERT leaves only this helper, so the test
  // itself goes on.
  void put(const char* path, size_t size) {
    int h = kv::fs_create(path);
    ASSERT_GE(h, 0) << path;
    std::string data(size, 'k');
    if (size) {
      ASSERT_EQ(kv::fs_write(h, data.data(), unsigned(size)), long(size));
    }
    ASSERT_EQ(kv::fs_close(h), 0);
  }
  // The texts a dialog showed, control by control, from the transcript.
  std::string shown_text(const std::string& dialog, int id) {
    std::string t = transcript();
    // Takes the last showing, which matters when a script returns to DIRINFO. The trailing space
    // keeps DIRINFO from matching DIRINFO2.
    size_t at = t.rfind("DIALOG " + dialog + " ");
    if (at == std::string::npos) return "<no dialog>";
    // The line break and the colon make the match exact, so 65 isn't found in 651. Missing items
    // return a marker that shows up in the failed comparison.
    std::string key = "\n  " + std::to_string(id) + ": ";
    size_t k = t.find(key, at);
    if (k == std::string::npos) return "<no control>";
    k += key.size();
    return t.substr(k, t.find('\n', k) - k);
  }
  uint32_t free_clusters(char drive) {
    // Drives are numbered from A = 1, so 'D' gives 4.
    kv::DiskSpace s{};
    kv::fs_disk_space(drive - 'A' + 1, &s);
    return s.free_clusters;
  }
};

// The marked files hold 1 + 512 + 513 = 1026 bytes and take 1 + 1 + 2 = 4 clusters, hence 2048
// bytes on disk. The files in SUB count through the marked directory.
TEST_F(DirInfo, FiguresOfTheSourceAndTheTargetDisk) {
  ASSERT_EQ(kv::fs_make_dir("D:\\SUB"), 0);
  put("D:\\ONE.TXT", 1);        // one sector, one cluster
  put("D:\\SUB\\EXACT.BIN", 512);  // exactly one cluster
  put("D:\\SUB\\MORE.BIN", 513);   // two
  put("D:\\OTHER.TXT", 9000);    // not selected
  kv::pane_reload(kv::source_pane(), 'D', "\\", false);
  kv::pane_reload(kv::target_pane(), 'E', "\\", false);
  select("ONE", "TXT");
  select("SUB");
  // The answers must be queued before the command is dispatched. Button 661 leads to the target's
  // figures, and closing those brings DIRINFO back.
  script("dialog DIRINFO\n  press 661\ndialog DIRINFO2\n  press 1\ndialog DIRINFO\n  press 1\n");
  kv::dispatch_command(9021);
  const uint32_t dfree = free_clusters('D'), efree = free_clusters('E');
  EXPECT_EQ(shown_text("DIRINFO", 651), "1");
  EXPECT_EQ(shown_text("DIRINFO", 652), "3");
  EXPECT_EQ(shown_text("DIRINFO", 653), "1026 octets");
  EXPECT_EQ(shown_text("DIRINFO", 654), "4");
  EXPECT_EQ(shown_text("DIRINFO", 655), "4");
  EXPECT_EQ(shown_text("DIRINFO", 656), "2048 octets");
  EXPECT_EQ(shown_text("DIRINFO", 657), "512 octets");
  EXPECT_EQ(shown_text("DIRINFO", 658), "512 octets");
  EXPECT_EQ(shown_text("DIRINFO", 659), std::to_string(dfree));
  EXPECT_EQ(shown_text("DIRINFO", 660), std::to_string(dfree * 512u) + " octets");
  EXPECT_EQ(shown_text("DIRINFO2", 673), std::to_string(efree));
  EXPECT_EQ(shown_text("DIRINFO2", 675), "2048 octets");
  EXPECT_EQ(shown_text("DIRINFO2", 676), "Le disque cible peut recevoir les fichiers source marqués. ");
  EXPECT_EQ(shown_text("DIRINFO2", 677),
            "Les entrées de répertoires éventuellement marqués n'ont pas été prises en compte.");
  // Nothing is left behind: no window, no walk.
  EXPECT_FALSE(kv::work_window_open());
  EXPECT_EQ(kv::walk_count(), 0u);
}

// The file is selected while it is still shown; the filter changes only afterwards, so a selected
// entry has to be dropped by the count itself.
TEST_F(DirInfo, FilesOutsideTheDisplayFilterCountZero) {
  put("D:\\A.DAT", 700);
  kv::pane_reload(kv::source_pane(), 'D', "\\", false);
  select("A", "DAT");
  // The options are global, so they are put back before the checks and later tests see the old
  // filter.
  kv::ListingOptions saved = kv::g_listing_options;
  std::strcpy(kv::g_listing_options.ext_pattern, "TXT");
  // The filter text is derived from the option fields and has to be rebuilt after a field is
  // written directly.
  kv::rebuild_filter_text(kv::g_listing_options);
  script("dialog DIRINFO\n  press 1\n");
  kv::dispatch_command(9021);
  kv::g_listing_options = saved;
  EXPECT_EQ(shown_text("DIRINFO", 652), "0");
  EXPECT_EQ(shown_text("DIRINFO", 653), "0 octets");
  EXPECT_EQ(shown_text("DIRINFO", 655), "0");
}

TEST_F(DirInfo, TargetTooSmallCannotReceive) {
  // A file larger than the whole 1.44 MB target.
  ASSERT_EQ(kv::fs_make_dir("D:\\BIG"), 0);
  put("D:\\BIG\\HUGE.BIN", 1000000);
  // Takes 1758 of the 2880 sectors and so leaves at most 1122, while HUGE.BIN needs 1954.
  put("E:\\FILL.BIN", 900000);
  kv::pane_reload(kv::source_pane(), 'D', "\\", false);
  kv::pane_reload(kv::target_pane(), 'E', "\\", false);
  select("BIG");
  script("dialog DIRINFO\n  press 661\ndialog DIRINFO2\n  press 1\ndialog DIRINFO\n  press 1\n");
  kv::dispatch_command(9021);
  // Rounded up to whole clusters: 1954 * 512 = 1000448.
  EXPECT_EQ(shown_text("DIRINFO2", 675), std::to_string((1000000u + 511) / 512 * 512) + " octets");
  // The refusal runs over two controls, so 677 carries its second half here instead of the note
  // about directory entries.
  EXPECT_EQ(shown_text("DIRINFO2", 676), "Le disque cible NE PEUT PAS recevoir ");
  EXPECT_EQ(shown_text("DIRINFO2", 677), "les fichiers source marqués.");
}

TEST_F(DirInfo, NewDirectoryIsMadeAndSortedIntoTheSourcePane) {
  panes("\\WORK");
  // Control 421 takes the name and 420 the extension, which together give NOUVEAU.DIR.
  script("dialog GETNAME\n  set 421 NOUVEAU\n  set 420 DIR\n  press 1\n");
  kv::dispatch_command(9117);
  EXPECT_TRUE(fotest::fs::is_directory(c("WORK/NOUVEAU.DIR")));
  // The test doesn't reload the pane, so the command itself must have added the entry.
  int i = kv::pane_find_entry(kv::source_pane(), "NOUVEAU", "DIR");
  ASSERT_GE(i, 0);
  EXPECT_TRUE(kv::entry_is_dir(kv::source_pane().entries[size_t(i)]));
  EXPECT_NE(uint16_t{kv::source_pane().entries[size_t(i)].date}, 0);
  // The same name again: the directory cannot be made.
  script("dialog GETNAME\n  set 421 NOUVEAU\n  set 420 DIR\n  press 1\ndialog INFOBOX\n  press 1\n");
  kv::dispatch_command(9117);
  EXPECT_NE(transcript().find("ERREUR : Impossible de créer le répertoire"), std::string::npos);
  // Cancelled: nothing.
  script("dialog GETNAME\n  set 421 AUTRE\n  press 2\n");
  // The name was already filled in when button 2 was pressed, so this shows that cancelling
  // discards it.
  kv::dispatch_command(9117);
  EXPECT_FALSE(fotest::fs::exists(c("WORK/AUTRE")));
}

}  // namespace

/*
 * Drives the file selection box from a script on a headless screen, over a temporary host folder
 * mounted as C:. Each test queues its answers first, because file_select runs the box to its end
 * before it returns. The outcome is then read from the return value, from the directory and file
 * fields of the same record, and from the beeps the screen counted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/dos/machine.h"
#include "platform/headless/headless_backend.h"
#include "platform/script.h"
#include "services/file_select_dialog.h"
#include "services/fs.h"
#include "support/oracle.h"

namespace {

class FileSelect : public ::testing::Test {
 protected:
  // The files must exist and the machine be current before the drives are scanned; the machine,
  // the box and the backend are process-wide settings.
  void SetUp() override {
    std::filesystem::create_directories(dir / "c/DOCS/OLD");
    kvtest::write_file(dir / "c/DOCS/LETTRE.TXT", "x");
    kvtest::write_file(dir / "c/DOCS/NOTE.DOC", "y");
    kvtest::write_file(dir / "c/README.TXT", "z");
    kv::dos::DriveSpec c;
    c.letter = 'C';
    c.kind = "dir";
    c.target = dir / "c";
    std::string why;
    ASSERT_EQ(machine.mount(c, why), 0) << why;
    kv::dos::Machine::set_current(&machine);
    kv::scan_drives();
    kv::set_file_select(kv::file_select_dialog);
    kv::ui::script().clear();
    kv::ui::set_backend(&screen);
    screen.create_main_window("t", nullptr);
  }
  void TearDown() override {
    kv::ui::script().clear();
    kv::ui::set_backend(nullptr);
    kv::dos::Machine::set_current(nullptr);
  }
  // The caller chooses only the flags: with 0 the chosen file has to exist, with 3 a new name is
  // accepted.
  kv::FileSelectRecord record(uint16_t flags) {
    kv::FileSelectRecord r{};
    r.mode = 1;
    r.flags = flags;
    std::strcpy(r.caption, "Ouvrir");
    std::strcpy(r.button, "OK");
    std::strcpy(r.directory, "C:\\");
    std::strcpy(r.filter, "*.*");
    return r;
  }
  void answers(const char* text) {
    std::string why;
    ASSERT_EQ(kv::ui::script().parse(text, why), 0) << why;
  }
  // Members are destroyed in reverse order, so the folder outlives the machine that has it
  // mounted.
  kvtest::TempDir dir;
  kv::dos::Machine machine;
  kv::headless::HeadlessBackend screen;
};

TEST_F(FileSelect, BrowsesIntoADirectoryAndChoosesAFile) {
  // Typing a directory's name enters it; then a file of it is chosen.
  answers("dialog FSEL\n set 802 docs\n press 1\ndialog FSEL\n set 802 lettre.txt\n press 1\n");
  kv::FileSelectRecord r = record(0);
  ASSERT_EQ(kv::file_select(&r, nullptr), 0);
  EXPECT_STREQ(r.directory, "C:\\DOCS");
  EXPECT_STREQ(r.file, "LETTRE.TXT");
}

TEST_F(FileSelect, OpeningNeedsAnExistingFileSavingDoesNot) {
  // Each dialog block is one turn at the box. The missing file is refused with a beep and the box
  // stays, so the second block can cancel it, which gives -1.
  answers("dialog FSEL\n set 802 NEW.TXT\n press 1\ndialog FSEL\n press 2\n");
  kv::FileSelectRecord r = record(0);
  EXPECT_EQ(kv::file_select(&r, nullptr), -1);
  EXPECT_GE(screen.beeps(), 1);

  answers("dialog FSEL\n set 802 C:\\DOCS\\NEW.TXT\n press 1\n");
  kv::FileSelectRecord s = record(3);
  ASSERT_EQ(kv::file_select(&s, nullptr), 0);
  EXPECT_STREQ(s.directory, "C:\\DOCS");
  EXPECT_STREQ(s.file, "NEW.TXT");
}

TEST_F(FileSelect, InvalidNamesAreRefused) {
  // Flags 3 would accept a new file, so these fail by their form: eleven letters where a DOS name
  // holds eight, and a plus sign.
  answers("dialog FSEL\n set 802 TOOLONGNAME.TXT\n press 1\ndialog FSEL\n set 802 A+B.TXT\n press 1\n"
          "dialog FSEL\n press 2\n");
  kv::FileSelectRecord r = record(3);
  EXPECT_EQ(kv::file_select(&r, nullptr), -1);
  EXPECT_GE(screen.beeps(), 2);
}

TEST_F(FileSelect, WithoutTheBoxItShows2114) {
  kv::set_file_select(nullptr);
  kv::FileSelectRecord r = record(0);
  EXPECT_EQ(kv::file_select(&r, nullptr), -1);
}

}  // namespace

namespace {

TEST_F(FileSelect, LongPathsAndPatternsAreRefusedNotOverrun) {
  // Fifteen levels of eight-letter directories: deeper than the record can hand back.
  std::string host = dir / "c", dos = "C:";
  // Each level adds nine characters, so the DOS path grows to 2 + 15 * 9 = 137 before the file
  // name.
  for (int i = 0; i < 15; ++i) {
    host += "/AAAAAAA" + std::string(1, static_cast<char>('A' + i));
    dos += "\\AAAAAAA" + std::string(1, static_cast<char>('A' + i));
    std::filesystem::create_directories(host);
  }
  kvtest::write_file(host + "/F.TXT", "x");
  std::string script = "dialog FSEL\n set 802 *" + std::string(200, 'B') + "\n press 1\n" +
                       "dialog FSEL\n set 802 " + dos + "\\F.TXT\n press 1\n" + "dialog FSEL\n press 2\n";
  answers(script.c_str());
  kv::FileSelectRecord r = record(0);
  EXPECT_EQ(kv::file_select(&r, nullptr), -1);
  EXPECT_GE(screen.beeps(), 1);  // the path the record cannot hold
}

}  // namespace

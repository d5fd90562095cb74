// The file-system service layer: result conventions, finds with the bad-name dialog,
// volume labels, drive scan, current directories, names of program files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "dos/machine_fixture.h"
#include "platform/headless/headless_backend.h"
#include "platform/script.h"
#include "services/fs.h"
#include "services/messages.h"

using namespace kv;
using namespace kv::dos;

namespace {

// A drive that lists what the test gives it: names no host directory could hold.
class ListDrive : public Drive {
 public:
  // Given back by list() exactly as stored, so a test can plant entries with a colon or backslash
  // in the name.
  std::vector<DirItem> items;
  std::string vol;
  DriveKind kind() const override { return DriveKind::Image; }
  // Knows the root only. A non-empty vol is put in front of the items as an entry with the volume
  // attribute, so a search meets the label first and has to filter it by attribute.
  int list(const std::string& dir, std::vector<DirItem>& out) override {
    if (dir != "\\") return kErrPathNotFound;
    out = items;
    if (!vol.empty()) {
      DirItem l;
      l.name = vol;
      l.attr = kAttrVolume;
      out.insert(out.begin(), l);
    }
    return kOk;
  }
  // The root is made up on the spot, since items never holds it. Other paths must equal a
  // backslash plus an item's name, case included; the volume label is not found this way.
  int stat(const std::string& path, DirItem& out) override {
    if (path == "\\") {
      out = DirItem{};
      out.name = "\\";
      out.attr = kAttrDirectory;
      return kOk;
    }
    for (auto& i : items)
      if ("\\" + i.name == path) return out = i, kOk;
    return kErrFileNotFound;
  }
  int open(const std::string&, OpenMode, int&) override { return kErrAccessDenied; }
  int create(const std::string&, uint8_t, bool, int&) override { return kErrWriteProtect; }
  int read(int, void*, size_t, size_t&) override { return kErrInvalidHandle; }
  int write(int, const void*, size_t, size_t&) override { return kErrInvalidHandle; }
  int seek(int, int64_t, Whence, uint64_t&) override { return kErrInvalidHandle; }
  int close(int) override { return kErrInvalidHandle; }
  int get_time(int, uint16_t&, uint16_t&) override { return kErrInvalidHandle; }
  int set_time(int, uint16_t, uint16_t) override { return kErrInvalidHandle; }
  // When stat() fails, a still receives the attribute of the untouched DirItem, so only the return
  // value tells whether it means anything.
  int get_attr(const std::string& p, uint8_t& a) override {
    DirItem it;
    int r = stat(p, it);
    a = it.attr;
    return r;
  }
  int set_attr(const std::string&, uint8_t) override { return kErrWriteProtect; }
  int remove(const std::string&) override { return kErrWriteProtect; }
  int make_dir(const std::string&) override { return kErrWriteProtect; }
  int remove_dir(const std::string&) override { return kErrWriteProtect; }
  int rename(const std::string&, const std::string&) override { return kErrWriteProtect; }
  int replace(const std::string&, const std::string&) override { return kErrWriteProtect; }
  // Fixed figures that the disk space test works from: 100 free clusters of 4 sectors of 512 bytes
  // are 204800 free bytes.
  int disk_free(DiskFree& out) override {
    out = DiskFree{};
    out.free_clusters = 100;
    out.total_clusters = 700;
    out.bytes_per_sector = 512;
    out.sectors_per_cluster = 4;
    return kOk;
  }
  int label(std::string& out) override { return out = vol, kOk; }
};

class FsLayer : public kvtest::MachineFixture {
 protected:
  // The base class comes first, then the script is emptied and the recording screen becomes the
  // backend, so a dialog opened by a test goes to this fixture's own screen.
  void SetUp() override {
    MachineFixture::SetUp();
    ui::script().clear();
    ui::set_backend(&screen);
    show_note(0);
  }
  // The backend pointer is taken back here because screen is a member of the fixture and dies with
  // it.
  void TearDown() override {
    ui::script().clear();
    ui::set_backend(nullptr);
    MachineFixture::TearDown();
  }
  // The raw pointer is taken before the move, because the machine owns the drive afterwards. Tests
  // use it to change items and vol while the drive is mounted.
  ListDrive* mount_list(char letter) {
    auto d = std::make_unique<ListDrive>();
    ListDrive* p = d.get();
    DriveSpec s;
    s.letter = letter;
    s.kind = "image";
    machine->mount_drive(s, std::move(d));
    return p;
  }
  kv::headless::HeadlessBackend screen;
};

TEST_F(FsLayer, ResultConventions) {
  put("A.TXT", "hello");
  mkdir(host("SUB").c_str(), 0755);
  EXPECT_EQ(fs_open_read("C:\\NONE.TXT"), -1);
  EXPECT_EQ(fs_open_rw("C:\\NONE.TXT"), -1);
  int h = fs_open_read("C:\\A.TXT");
  // DOS keeps handles 0 to 4 for the standard devices, so the first file handle is 5 or more.
  ASSERT_GE(h, 5);
  char buf[16];
  // A short read is no error: the 16-byte request gives the 5 bytes there are, and the next one
  // gives 0 for the end of the file.
  EXPECT_EQ(fs_read(h, buf, sizeof buf), 5);
  EXPECT_EQ(fs_read(h, buf, sizeof buf), 0);
  // From offset 1 of "hello" the next three bytes are "ell", which shows that both read calls
  // share one file position.
  EXPECT_EQ(fs_seek(h, 1), 0);
  EXPECT_EQ(fs_read_huge(h, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "ell");
  EXPECT_EQ(fs_write(h, "x", 1), -1);  // opened for reading
  EXPECT_EQ(fs_close(h), 0);
  EXPECT_EQ(fs_close(h), -1);
  EXPECT_EQ(fs_read(h, buf, 1), -1);

  // An existing target and a missing source give the same message number. The reason for the
  // failure is not in the result.
  EXPECT_EQ(fs_rename("C:\\A.TXT", "C:\\SUB"), 2021);
  EXPECT_EQ(fs_rename("C:\\NONE.TXT", "C:\\B.TXT"), 2021);
  EXPECT_EQ(fs_set_attributes("C:\\NONE.TXT", 0), 2013);
  EXPECT_EQ(fs_delete("C:\\NONE.TXT"), 2015);
  EXPECT_EQ(fs_delete("C:\\SUB"), 2015);
  EXPECT_EQ(fs_remove_dir("C:\\A.TXT"), 2016);
  EXPECT_EQ(fs_make_dir("C:\\SUB"), -1);
  EXPECT_EQ(fs_change_dir("C:\\NONE"), -1);
  EXPECT_EQ(fs_exists("C:\\NONE.TXT"), -1);
  EXPECT_EQ(fs_exists("C:\\A.TXT"), 0);
  // Existence covers directories and the root of a mounted drive as well as files.
  EXPECT_EQ(fs_exists("C:\\SUB"), 0);
  EXPECT_EQ(fs_exists("C:\\"), 0);
  EXPECT_EQ(fs_exists("Q:\\"), -1);

  // A read-only file: delete refuses; forced delete clears it first.
  ASSERT_EQ(fs_set_attributes("C:\\A.TXT", kAttrReadOnly), 0);
  EXPECT_EQ(fs_delete("C:\\A.TXT"), 2015);
  EXPECT_EQ(fs_delete_forced("C:\\A.TXT", false), 2015);
  EXPECT_EQ(fs_delete_forced("C:\\A.TXT", true), 0);
  EXPECT_FALSE(host_exists("A.TXT"));
  // The missing file gives 2013, the number fs_set_attributes gave above, and not the 2015 of a
  // plain delete: the forced path fails at the attribute step.
  EXPECT_EQ(fs_delete_forced("C:\\A.TXT", true), 2013);

  // Lines, and the exclusive create.
  h = fs_create("C:\\L.TXT");
  ASSERT_NE(h, -1);
  EXPECT_EQ(fs_write_line(h, "one"), 0);
  // An empty line still writes its CR LF, hence the two line ends after "one" in the file.
  EXPECT_EQ(fs_write_line(h, ""), 0);
  EXPECT_EQ(fs_close(h), 0);
  EXPECT_EQ(kvtest::read_file(host("L.TXT")), "one\r\n\r\n");
  EXPECT_EQ(fs_create_new("C:\\L.TXT"), -1);
  EXPECT_EQ(fs_last_error(), kErrFileExists);
  EXPECT_EQ(fs_remove_dir("C:\\SUB"), 0);
}

TEST_F(FsLayer, FindResultsAndTheBadNameDialog) {
  put("A.TXT", "");
  FindRecord rec{};
  EXPECT_EQ(fs_find_first("C:\\*.ZZZ", 0x37, &rec), 2);   // nothing in an existing dir
  // A missing directory or drive is -1, unlike the 2 for a search that merely matches nothing.
  EXPECT_EQ(fs_find_first("C:\\NODIR\\*.*", 0x37, &rec), -1);
  EXPECT_EQ(fs_find_first("Q:\\*.*", 0x37, &rec), -1);
  ASSERT_EQ(fs_find_first("C:\\*.*", 0x37, &rec), 0);
  EXPECT_STREQ(rec.name, "A.TXT");
  EXPECT_EQ(fs_find_next(&rec), 2);

  ListDrive* d = mount_list('D');
  DirItem bad;
  bad.name = "A:B.TXT";
  bad.attr = kAttrArchive;
  DirItem back;
  back.name = "X\\Y";
  DirItem ok;
  ok.name = "OK.TXT";
  // The good name stands between the two bad ones, so the search must carry on after the first
  // dialog and stop again for the second.
  d->items = {bad, ok, back};
  std::string why;
  // One block for each expected dialog: the first is used up by "A:B.TXT" in find_first, the
  // second by "X\Y" in the last successful find_next.
  ASSERT_EQ(ui::script().parse("dialog BFNAME\n press 1\ndialog BFNAME\n press 1\n", why), 0);
  ASSERT_EQ(fs_find_first("D:\\*.*", 0x37, &rec), 0);
  // A bad entry is not skipped. It is returned as a success under this replacement name, so
  // callers still count it.
  EXPECT_STREQ(rec.name, "????????.err");
  ASSERT_EQ(fs_find_next(&rec), 0);
  EXPECT_STREQ(rec.name, "OK.TXT");
  ASSERT_EQ(fs_find_next(&rec), 0);
  EXPECT_STREQ(rec.name, "????????.err");
  EXPECT_EQ(fs_find_next(&rec), 2);
  int shown = 0;
  // The comparison adds 1 for each BFNAME, so other dialogs would not disturb the count.
  for (const auto& n : screen.dialogs_opened()) shown += n == "BFNAME";
  EXPECT_EQ(shown, 2);
}

TEST_F(FsLayer, VolumeLabels) {
  // The text is there to show that a drive without a label reports success and leaves the caller's
  // buffer alone; callers must fill it beforehand.
  char out[16] = "unchanged";
  EXPECT_EQ(fs_volume_label('C', out), 0);  // a host directory has no label
  EXPECT_STREQ(out, "unchanged");
  EXPECT_EQ(fs_volume_label('Q', out), 1);
  ListDrive* d = mount_list('D');
  d->vol = "VOLUMELABEL";
  EXPECT_EQ(fs_volume_label('D', out), 0);
  EXPECT_STREQ(out, "VOLUMELABEL");  // DOS gives VOLUMELA.BEL; the dot goes
  FindRecord rec{};
  ASSERT_EQ(fs_find_first("D:\\*.*", 0x08, &rec), 0);
  // The find record keeps the 8.3 form: the 11 characters split into "VOLUMELA" and "BEL". Only
  // fs_volume_label joins them again.
  EXPECT_STREQ(rec.name, "VOLUMELA.BEL");
  d->vol = "MY DISK";
  EXPECT_EQ(fs_volume_label('D', out), 0);
  EXPECT_STREQ(out, "MY DISK");
  // The label is never listed with the entries, and only the label with mask 0x08.
  DirItem f;
  f.name = "F.TXT";
  d->items = {f};
  ASSERT_EQ(fs_find_first("D:\\*.*", 0x37, &rec), 0);
  EXPECT_STREQ(rec.name, "F.TXT");
  EXPECT_EQ(fs_find_next(&rec), 2);
  ASSERT_EQ(fs_find_first("D:\\*.*", 0x08, &rec), 0);
  EXPECT_EQ(rec.attr, kAttrVolume);
  EXPECT_EQ(fs_find_next(&rec), 2);
}

TEST_F(FsLayer, DiskSpaceAndFreeBytes) {
  mount_list('D');
  DiskSpace s;
  // Drive numbers count from 1 here, so 4 is D: and 17 is Q:, while fs_free_bytes takes a letter
  // in either case.
  fs_disk_space(4, &s);
  EXPECT_EQ(s.free_clusters, 100);
  EXPECT_EQ(s.total_clusters, 700);
  EXPECT_EQ(s.bytes_per_sector, 512);
  EXPECT_EQ(s.sectors_per_cluster, 4);
  uint32_t bytes = 1;
  EXPECT_EQ(fs_free_bytes('D', &bytes), 0);
  EXPECT_EQ(bytes, 100u * 4 * 512);
  EXPECT_EQ(fs_free_bytes('d', &bytes), 0);
  fs_disk_space(17, &s);
  // 0xFFFF sectors per cluster is the mark of a failed query, as in the DOS free space call. The
  // function has no result to test here.
  EXPECT_EQ(s.sectors_per_cluster, 0xFFFF);
  EXPECT_EQ(fs_free_bytes('Q', &bytes), 1);
  // A failure overwrites the 204800 left from the calls before with 0, so a caller never goes on
  // with an old figure.
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(fs_free_bytes('C', &bytes), 0);
}

TEST_F(FsLayer, CurrentDirectoriesAndDrive) {
  mkdir(host("DOS").c_str(), 0755);
  mkdir(host("DOS/SUB").c_str(), 0755);
  // The directory table counts from 0, so 2 is C: and 16 is Q:, whereas fs_change_drive counts
  // from 1.
  EXPECT_EQ(fs_get_current_dir(2), 0);
  EXPECT_STREQ(g_current_dirs.dir[2], "\\");
  ASSERT_EQ(fs_change_dir("C:\\DOS\\SUB"), 0);
  EXPECT_EQ(fs_get_current_dir(2), 0);
  EXPECT_STREQ(g_current_dirs.dir[2], "\\DOS\\SUB");
  EXPECT_NE(fs_get_current_dir(16), 0);  // no drive Q: the entry is cut to the root
  EXPECT_STREQ(g_current_dirs.dir[16], "\\");
  put("DOS/SUB/HERE.TXT", "here");
  EXPECT_EQ(fs_exists("HERE.TXT"), 0);  // relative to C:'s current directory
  mount_list('D');
  fs_change_drive(4);
  // fs_change_drive(4) selects D:, which the machine numbers 3.
  EXPECT_EQ(machine->current_drive(), 3);
  // A bare name now resolves on D:, which is empty. C: keeps its own current directory, so
  // "C:HERE.TXT" still leads to \DOS\SUB.
  EXPECT_EQ(fs_exists("HERE.TXT"), -1);
  EXPECT_EQ(fs_exists("C:HERE.TXT"), 0);
  fs_change_drive(17);  // no such drive: nothing changes
  EXPECT_EQ(machine->current_drive(), 3);
}

TEST_F(FsLayer, NowFieldsAndVersion) {
  NowFields n;
  time_t before = time(nullptr);
  fs_now_fields(&n);
  struct tm tm {};
  localtime_r(&before, &tm);
  // Years count from 1980 as in DOS dates: 2024 has tm_year 124 and gives 44.
  EXPECT_EQ(n.year, tm.tm_year + 1900 - 1980);
  EXPECT_EQ(n.month, tm.tm_mon + 1);
  // Seconds are held in units of two, so 29 stands for 58. The finer fields are checked by range
  // only, as the clock may move on between the two readings.
  EXPECT_LE(n.second2, 29);
  EXPECT_LE(n.hour, 23);
  uint16_t v = fs_dos_version();
  // The major version is in the low byte and the minor in the high byte, the order DOS itself
  // uses: 5.0 is 0x0005.
  EXPECT_EQ(v & 0xFF, 5);
  EXPECT_EQ(v >> 8, 0);
}

TEST_F(FsLayer, ProgramAndWindowsFilesShareTheTextBuffer) {
  set_install_dir("C:\\KV2");
  EXPECT_STREQ(program_file("CONFIG.KV2"), "C:\\KV2\\CONFIG.KV2");
  EXPECT_STREQ(program_file(nullptr), "C:\\KV2");
  EXPECT_STREQ(windows_file("WIN.INI"), "C:\\WINDOWS\\WIN.INI");
  set_install_dir("C:\\");
  // A root directory already ends in a backslash, so no second one is added.
  EXPECT_STREQ(program_file("X"), "C:\\X");
  const char* a = program_file("X");
  const char* b = windows_file("Y");
  EXPECT_EQ(a, b);  // one buffer: callers copy at once
  set_windows_dir("D:\\WIN");
  EXPECT_STREQ(windows_file("SYSTEM.INI"), "D:\\WIN\\SYSTEM.INI");
  // Back to the directory that the first windows_file check of this test expects, because the
  // setting is not held by the fixture's own objects.
  set_windows_dir("C:\\WINDOWS");
  // With the backslash and the name the path would be 252 characters. It is cut to kTextMax - 1,
  // which leaves room for the NUL.
  std::string longdir(250, 'A');
  set_install_dir(longdir.c_str());
  EXPECT_EQ(std::strlen(program_file("Z")), static_cast<size_t>(kTextMax - 1));
}

TEST_F(FsLayer, TemporaryNames) {
  char a[260], b[260];
  ASSERT_EQ(make_temp_name(a), 0);
  ASSERT_EQ(make_temp_name(b), 0);
  EXPECT_STRNE(a, b);
  EXPECT_NE(std::strstr(a, "\\KV_"), nullptr);
  EXPECT_EQ(fs_exists(a), 0);  // made already, so no one else takes the name
  int h = fs_open_rw(a);
  ASSERT_NE(h, -1);
  EXPECT_EQ(fs_write(h, "abc", 3), 3);
  fs_close(h);
  scan_drives();
  // Bit 0 is the one the scan sets for floppies and directory drives in FsDrives below; the drive
  // of the temporary names must not carry it.
  EXPECT_EQ(g_drives.drive_flags[a[0] - 'A'] & 1, 0);
  EXPECT_EQ(fs_delete(a), 0);
  EXPECT_EQ(fs_delete(b), 0);
}

// Plays the part of the selection dialog: it fills in the name and returns 0, which file_select
// must hand on unchanged.
int chosen(FileSelectRecord* r, void*) {
  std::strcpy(r->file, "PICK.TXT");
  return 0;
}

TEST_F(FsLayer, FileSelectionHook) {
  FileSelectRecord r{};
  set_file_select(nullptr);
  // With no hook set the call fails and leaves a message pending, so the caller has something to
  // show.
  EXPECT_EQ(file_select(&r, nullptr), -1);
  EXPECT_EQ(pending_message(), 2114);
  set_file_select(chosen);
  EXPECT_EQ(file_select(&r, nullptr), 0);
  EXPECT_STREQ(r.file, "PICK.TXT");
  // The hook is global and would otherwise stay set for the tests that follow.
  set_file_select(nullptr);
}

// Same fixture with another set of drives: a floppy, a second letter for it, and two host
// directories. The folder for H: is made before the drive lines are returned.
class FsDrives : public FsLayer {
 protected:
  std::string drive_lines() override {
    mkdir((tmp / "h").c_str(), 0755);
    return "A=floppy:\nA.type=720\nB=alias:A\nC=dir:c\nH=dir:h\n";
  }
};

TEST_F(FsDrives, ScanMarksFloppyKindsAliasesAndFixedDrives) {
  // Every entry gets a path first, so the check at the end proves that the scan emptied them all.
  for (auto& d : g_current_dirs.dir) std::strcpy(d, "\\OLD");
  scan_drives();
  EXPECT_EQ(g_drives.drive_flags[0], 1);  // floppy with change line
  EXPECT_EQ(g_drives.floppy_kind[0], 3);
  EXPECT_EQ(g_drives.drive_flags[1], 0);  // another name of A:
  // Flags of 0 are shared by an alias and an unmounted letter such as D:, so the floppy kind is
  // what tells B: apart.
  EXPECT_EQ(g_drives.floppy_kind[1], 5);
  EXPECT_EQ(g_drives.drive_flags[2], 3);
  EXPECT_EQ(g_drives.floppy_kind[2], 0);
  EXPECT_EQ(g_drives.drive_flags[7], 3);
  EXPECT_EQ(g_drives.drive_flags[3], 0);
  for (auto& d : g_current_dirs.dir) EXPECT_EQ(d[0], 0);
  EXPECT_EQ(any_floppy(), 1);
}

// The drives here are the fixture's default ones, without a floppy: the answer is 0 and a message
// is left pending for the caller.
TEST_F(FsLayer, AnyFloppyWithoutFloppies) {
  scan_drives();
  EXPECT_EQ(any_floppy(), 0);
  EXPECT_EQ(pending_message(), 3536);
}

}  // namespace

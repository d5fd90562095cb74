// The journal file as delete writes it, byte by byte, and hostile journals: each ends with
// its message, never a hang, and a journal that cannot be cleaned is left as it was.
#include <cstring>

#include "recovery/recovery_fixture.h"

using namespace kv;
using rectest::Recovery;
using namespace std::string_literals;

namespace {

constexpr uint32_t kFat = 9;  // sectors per FAT of a 1.44 MB floppy
// The record stream starts behind one header sector and two areas the size of a FAT, chains then
// owners: 512 * (1 + 18) = 9728.
constexpr size_t kStream = 512 * (1 + 2 * kFat);

// Entries are packed as in a FAT12 table, two in three bytes, so entry c starts at byte c * 3 / 2.
// Entry 3, being odd, is the upper half of byte 4 (its low four bits) plus the whole of byte 5.
uint32_t get12(const std::string& area, uint32_t c) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(area.data()) + c * 3 / 2;
  return (c & 1) ? (p[0] >> 4) | (p[1] << 4) : p[0] | ((p[1] & 0x0F) << 8);
}
// The masks keep the half byte that belongs to the neighbouring entry. Storing 0x123 in entry 3
// puts 3 in the upper half of byte 4 and 0x12 in byte 5; bits of v above the twelfth are dropped.
void set12(std::string& area, uint32_t c, uint32_t v) {
  uint8_t* p = reinterpret_cast<uint8_t*>(area.data()) + c * 3 / 2;
  if (c & 1) {
    p[0] = static_cast<uint8_t>((p[0] & 0x0F) | ((v << 4) & 0xF0));
    p[1] = static_cast<uint8_t>(v >> 4);
  } else {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>((p[1] & 0xF0) | ((v >> 8) & 0x0F));
  }
}
uint16_t w16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}

// A journal for a 1.44 MB floppy, written the way the format says (independently of the
// code that writes it).
struct Journal {
  std::string header = std::string(512, '\0');
  std::string chain = std::string(512 * kFat, '\0');
  std::string owner = std::string(512 * kFat, '\0');
  std::string stream;
  Journal() {
    // The literal has 39 characters, so the 40 bytes copied take in its terminating NUL.
    std::memcpy(header.data(), "Kestrelvane Undelete    (Tarnwell Co)\x0A\x12", 40);
    const uint8_t geo[] = {1, 0, 0, 2, 1, 224, 0, 1, 9, 0, 0x40, 0x0B, 0, 0, 2};
    std::memcpy(header.data() + 40, geo, sizeof geo);
  }
  // The length byte counts the path and its NUL but not the two leading bytes: \ALPHA gives 7, and
  // the whole record takes 9 bytes.
  Journal& dir(const std::string& path) {
    stream += 'D';
    stream += static_cast<char>(path.size() + 1);
    stream += path;
    stream += '\0';
    return *this;
  }
  // The zero-filled record supplies the NUL padding, as name and extension are copied without
  // their terminators. Size and first cluster go in as the host stores them, which matches the
  // format on a little-endian machine. The chain and owner areas are not touched: a case sets them
  // with run() or set12().
  Journal& file(const char* name, const char* ext, uint32_t size, uint16_t first) {
    std::string r(32, '\0');
    std::memcpy(r.data(), name, std::strlen(name));
    std::memcpy(r.data() + 9, ext, std::strlen(ext));
    r[13] = 0x01;
    std::memcpy(r.data() + 18, &size, 4);
    std::memcpy(r.data() + 24, &first, 2);
    stream += 'F';
    stream += static_cast<char>(32);
    stream += r;
    return *this;
  }
  // A chain of consecutive clusters from `first`, owned by it.
  Journal& run(uint16_t first, int n) {
    // The last cluster gets the end mark instead of a link: run(100, 2) sets chain 100 to 101 and
    // chain 101 to 0xFFF, and both owners to 100.
    for (int i = 0; i < n; ++i) {
      set12(chain, first + i, i + 1 == n ? 0xFFF : first + i + 1);
      set12(owner, first + i, first);
    }
    return *this;
  }
  std::string bytes() const { return header + chain + owner + stream; }
  std::string ended() const { return bytes() + std::string("0\0", 2); }
};

class JournalFile : public Recovery {
 protected:
  void fill() override {
    stage("X.TXT", data(1500, 7));  // clusters 2, 3 and 4: in use
    stage("ALPHA/A1.TXT", data(1500, 1));
    stage("ALPHA/A2.TXT", data(100, 2));
    stage("BETA/B1.TXT", data(100, 3));
    stage("GAMMA/G1.TXT", data(100, 4));
  }
  void put_journal(const std::string& bytes) {
    // The work file has to go too: a journal left under UNDELETE.$$$ is taken back by the
    // preparation of a delete and would stand in for the bytes written here.
    fs_delete_forced("D:\\UNDELETE.KVU", true);
    fs_delete_forced("D:\\UNDELETE.$$$", true);
    int h = fs_create("D:\\UNDELETE.KVU");
    ASSERT_GE(h, 0);
    ASSERT_EQ(fs_write(h, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<long>(bytes.size()));
    ASSERT_EQ(fs_close(h), 0);
  }
  std::string journal() { return mread("/UNDELETE.KVU"); }
  void delete_one(const char* dir, const char* name, const char* ext) {
    panes('D', dir, 'C', "\\OUT");
    select(name, ext);
    delete_with_recovery();
    close_report();
  }
  void undelete_first() {
    script("dialog SETLFW\n press 556\n dialog UNDELETE2\n select 639 0\n press 641\n");
    journal_undelete_command(9179);
  }
};

TEST_F(JournalFile, AThreeClusterFileGivesOneRecordThreeLinksAndThreeOwners) {
  uint16_t first = 0;
  {
    // The first cluster is read before the delete, while the directory entry that holds it still
    // exists.
    dos::DirItem it;
    ASSERT_EQ(0, dos::Machine::current()->stat("D:\\ALPHA\\A1.TXT", it));
    first = static_cast<uint16_t>(it.first_cluster);
  }
  delete_one("\\ALPHA", "A1", "TXT");
  std::string j = journal();
  // The directory record takes 9 bytes (type, length, \ALPHA and its NUL), the file record 2 + 32
  // and the end record 2.
  ASSERT_EQ(j.size(), kStream + 9 + 34 + 2);
  EXPECT_EQ(0, std::memcmp(j.data(), "Kestrelvane Undelete    (Tarnwell Co)\x0A\x12", 40));
  EXPECT_EQ(Journal().header, j.substr(0, 512)) << "header: version, geometry, zeros";
  std::string chain = j.substr(512, 512 * kFat), owner = j.substr(512 + 512 * kFat, 512 * kFat);
  EXPECT_EQ(get12(chain, first), first + 1u);
  EXPECT_EQ(get12(chain, first + 1), first + 2u);
  EXPECT_EQ(get12(chain, first + 2), 0xFFFu) << "the end mark as the FAT held it";
  for (uint32_t c = 0; c < 2848; ++c) {
    bool in = c >= first && c < first + 3u;
    EXPECT_EQ(get12(owner, c), in ? first : 0u) << c;
    if (!in) {
      EXPECT_EQ(get12(chain, c), 0u) << c;
    }
  }
  std::string s = j.substr(kStream);
  EXPECT_EQ(s.substr(0, 9), std::string("D\x07\\ALPHA\0", 9));
  ASSERT_EQ(s.substr(9, 2), std::string("F\x20"));
  std::string rec = s.substr(11, 32);
  EXPECT_EQ(rec.substr(0, 3), "A1\0"s.substr(0, 3));
  EXPECT_EQ(w16(rec, 22), 0) << "the directory's registration number";
  EXPECT_EQ(w16(rec, 24), first);
  EXPECT_EQ(s.substr(43), std::string("0\0", 2));
  EXPECT_TRUE(fsck_clean());
}

TEST_F(JournalFile, DirectoriesStaySortedAndNewFilesFollowTheirDirectorysOldOnes) {
  delete_one("\\GAMMA", "G1", "TXT");
  delete_one("\\ALPHA", "A1", "TXT");
  delete_one("\\BETA", "B1", "TXT");
  delete_one("\\ALPHA", "A2", "TXT");
  std::string s = journal().substr(kStream);
  std::string names;
  // Each step skips the type byte, the length byte and the n bytes they announce. A directory's
  // text is n - 1 long to leave out its NUL; a file's name is read up to its first NUL, so the
  // extension does not show up in names.
  for (size_t i = 0; i + 1 < s.size();) {
    uint8_t n = static_cast<uint8_t>(s[i + 1]);
    if (s[i] == 'D') names += s.substr(i + 2, n - 1) + " ";
    if (s[i] == 'F') names += std::string(s.c_str() + i + 2) + " ";
    if (s[i] == '0') names += "end";
    i += 2 + n;
  }
  EXPECT_EQ(names, "\\ALPHA A1 A2 \\BETA B1 \\GAMMA G1 end");
  // A journaled file whose cluster goes to a new file leaves the journal, and its directory
  // with it, at the next delete with recovery.
  // The new file takes all but a little of the free space, so that the search for free
  // clusters wraps round to the start of the disk, where G1 was.
  uint32_t free_bytes = 0;
  ASSERT_EQ(0, fs_free_bytes('D', &free_bytes));
  int h = fs_create("D:\\NEW.TXT");
  // The 40000 bytes left free are room for the next rewrite: the new journal takes just under
  // 10000 bytes and is written while the old one still exists.
  std::string big = data(free_bytes - 40000, 9);
  ASSERT_EQ(fs_write(h, big.data(), static_cast<unsigned>(big.size())), static_cast<long>(big.size()));
  fs_close(h);
  delete_one("\\", "X", "TXT");
  s = journal().substr(kStream);
  EXPECT_EQ(s.find("GAMMA"), std::string::npos) << "G1's cluster is NEW.TXT's now";
  EXPECT_NE(s.find("X\0"s), std::string::npos);
  EXPECT_TRUE(fsck_clean());
}

TEST_F(JournalFile, HostileJournalsEndWithTheirMessageAndStayAsTheyWere) {
  struct Case {
    const char* what;
    std::string bytes;
    int msg;
    int where;  // 1: the preparation of a delete sees it, 2: the undelete, 3: both
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, const std::string& b, int msg, int where) {
    cases.push_back({what, b, msg, where});
  };
  {
    Journal j;
    j.dir("\\").file("X", "TXT", 1500, 2);
    // Cluster 2 leads to 3 and 3 back to 2, so a walk that waits for an end mark would never
    // finish.
    set12(j.chain, 2, 3), set12(j.chain, 3, 2), set12(j.owner, 2, 2), set12(j.owner, 3, 2);
    add("a chain that loops over clusters in use", j.ended(), 3612, 1);
  }
  {
    Journal j;
    j.dir("\\").file("X", "TXT", 1500, 2);
    set12(j.owner, 2, 2);  // chain[2] stays 0
    add("a zero inside a chain", j.ended(), 3612, 1);
  }
  {
    Journal j;
    set12(j.owner, 3, 3000);
    add("an owner outside the volume", j.ended(), 3612, 1);
  }
  {
    Journal j;
    // The volume's last cluster is 2848, so 4000 lies outside it, yet as 0xFA0 it is still below
    // the FAT12 end marks from 0xFF8 on. It must be refused as a link, not taken for the end of
    // the chain.
    set12(j.owner, 2, 2), set12(j.chain, 2, 4000);
    add("a link outside the volume", j.ended(), 3612, 1);
  }
  // 1200 bytes hold the header and 688 bytes of the chain area; the 30 bytes of the next case do
  // not even hold the whole signature.
  add("a file cut inside its areas", Journal().bytes().substr(0, 1200), 3613, 1);
  add("a file cut inside its header", Journal().bytes().substr(0, 30), 3613, 1);
  {
    Journal j;
    j.header[0] = 'k';
    add("another magic", j.ended(), 3602, 3);
    // Each fault gets a fresh Journal, so that the message of one check cannot hide that of
    // another.
    Journal v;
    v.header[40] = 2;
    add("version 2", v.ended(), 3603, 3);
    Journal g;
    g.header[48] = 7;
    add("another FAT size", g.ended(), 3601, 3);
  }
  add("a stream without its end record", Journal().dir("\\").file("Q", "", 0, 0).bytes(), 3613, 3);
  {
    Journal j;
    // Length and payload agree here, so the type letter alone is wrong. The cases below likewise
    // keep their lengths true to their bytes, so the reader is not stopped by a short record
    // first.
    j.stream = "X\x01q";
    add("an unknown record type", j.ended(), 3613, 3);
    j.stream = std::string("F\x20", 2) + std::string(32, 'a');
    add("a file record before any directory", j.ended(), 3613, 3);
    j.stream = std::string("D\x03\\AB", 5);
    add("a path without its NUL", j.ended(), 3613, 3);
    j.stream = std::string("D\x03XY\0", 5);
    add("a path not from the root", j.ended(), 3613, 3);
    Journal f;
    f.dir("\\").file("Q", "", 100, 4000);
    add("a first cluster outside the volume", f.ended(), 3613, 3);
    Journal l;
    l.dir("\\").stream += std::string("F\x1F", 2) + std::string(31, 'a');
    add("a file record of 31 bytes", l.ended(), 3613, 3);
  }
  {
    Journal j;  // clusters 100 and 101 are free: the restore walks the journal's chain
    j.dir("\\").file("LOST", "TXT", 1500, 100);
    set12(j.chain, 100, 101), set12(j.chain, 101, 100), set12(j.owner, 100, 100), set12(j.owner, 101, 100);
    add("a restore whose chain loops", j.ended(), 3612, 2);
    Journal k;
    k.dir("\\").file("LOST", "TXT", 1500, 100);
    set12(k.chain, 100, 2900), set12(k.owner, 100, 100);
    add("a restore whose chain leaves the volume", k.ended(), 3612, 2);
    Journal s;
    // This chain is well formed and properly ended, but two clusters hold 1024 bytes and the file
    // needs three for its 1500.
    s.dir("\\").file("LOST", "TXT", 1500, 100).run(100, 2);
    add("a restore whose chain is shorter than the size", s.ended(), 3612, 2);
  }
  const std::string before = mread("/X.TXT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_journal(c.bytes);
    if (c.where & 2) {
      // The note is reset before each command whose message is checked, so that the text of the
      // previous step cannot satisfy the comparison.
      show_note(0);
      undelete_first();
      EXPECT_EQ(message(), cp::ansi_to_utf8(text_str(c.msg))) << "undelete";
      EXPECT_TRUE(same(journal(), c.bytes)) << "the journal is left as it was";
    }
    if (c.where & 1) {
      show_note(0);
      panes('D', "\\", 'C', "\\OUT");
      select("X", "TXT");
      delete_with_recovery();
      EXPECT_TRUE(has_line("", "Erreur pendant la préparation des données pour la récupération")) << dump();
      close_report();
      EXPECT_TRUE(same(mread("/X.TXT"), before)) << "nothing is deleted";
      EXPECT_EQ(message(), cp::ansi_to_utf8(text_str(c.msg))) << "delete";
      EXPECT_TRUE(same(journal(), c.bytes)) << "the journal is left as it was";
    }
    // Despite its name, gone turns true when mtools can read LOST.TXT from the image. The check is
    // therefore that no refused restore has left the file behind.
    bool gone = false;
    mread("/LOST.TXT", &gone);
    EXPECT_FALSE(gone);
  }
  EXPECT_TRUE(fsck_clean());
}

// Whatever a damaged journal says, the undelete and the cleaning end, and the volume stays
// consistent: bytes of a real journal changed at random, areas and stream alike.
TEST_F(JournalFile, RandomlyDamagedJournalsNeverLeaveTheVolumeInconsistent) {
  delete_one("\\ALPHA", "A1", "TXT");
  delete_one("\\BETA", "B1", "TXT");
  const std::string good = journal();
  uint32_t x = 12345;
  // The comma makes the lambda return x >> 8, because the low bits of such a generator repeat in
  // very short cycles. The fixed seed gives the same damage on each run.
  auto next = [&x] { return x = x * 1103515245u + 12345u, x >> 8; };
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    std::string bad = good;
    // One to six bytes change per round. The header is spared, so its checks do not end the round
    // early; the aimed hits on the areas fall in their first 24 bytes, the entries of clusters 0
    // to 15.
    for (int k = 1 + int(next() % 6); k > 0; --k) {
      // Mostly the chains and owners of the two files and the stream; now and then anywhere.
      size_t at = next() % 4 == 0 ? 512 + next() % (bad.size() - 512)
                : next() % 2 ? kStream + next() % (bad.size() - kStream)
                             : 512 + (next() % 2) * 512 * kFat + next() % 24;
      bad[at] = static_cast<char>(next());
    }
    if (next() % 5 == 0) bad.resize(512 + next() % (bad.size() - 512));
    put_journal(bad);
    undelete_first();
    // The outcome of the undelete is left open, since the damage may or may not allow a restore.
    // T.TXT then gives the delete something to work on, so that its preparation reads the same
    // journal.
    int h = fs_create("D:\\T.TXT");
    fs_write(h, "t", 1);
    fs_close(h);
    panes('D', "\\", 'C', "\\OUT");
    select("T", "TXT");
    delete_with_recovery();
    close_report();
    // A restore that worked has brought these files back. They go again so that the next round
    // finds their names and clusters free; when nothing was restored, the failed delete does not
    // matter.
    fs_delete("D:\\ALPHA\\A1.TXT");
    fs_delete("D:\\BETA\\B1.TXT");
  }
  EXPECT_TRUE(fsck_clean());
}

}  // namespace

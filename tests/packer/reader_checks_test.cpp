// Every check of opening a part, on crafted parts, with its message; and the record
// checks that stop a hostile archive before anything is done with a record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "packer/memory_parts.h"
#include "packer/sessions.h"
#include "test_data.h"

using namespace kv::packer;
using kvtest::pk::tables;

namespace {

using Parts = std::vector<std::vector<uint8_t>>;

// Packs one random file of 130000 bytes, which coding can't shrink much, so the 60000-byte limit
// splits it over three parts. With series false there is no limit and a single part comes out. A
// null password makes an archive without one.
Parts make_series(const char* password, bool series = true) {
  MemoryPartTarget target;
  PackSession s;
  WriterOptions o;
  o.limit = series ? 60000 : kNoLimit;
  o.password = password;
  // The stamp is fixed so that parts can be compared between runs. A part whose identifier or date
  // differs from part 0 is refused with 2058.
  o.stamp = {777, 2026, 22, 12};
  EXPECT_EQ(0, s.begin(target, tables(), o));
  auto data = kvtest::pk::random_bytes(1, 130000);
  uint8_t stamp[4] = {};
  ArchiveRecord r = make_record("GROS", "BIN", kAttrArchive, stamp, uint32_t(data.size()));
  MemoryContent c(data);
  MemoryScratch scratch;
  std::string line;
  EXPECT_EQ(0, s.add_file(r, c, scratch, {}, &line));
  EXPECT_EQ(0, s.finish());
  return target.parts;
}

// Opens and reads the whole archive; the first failure.
int read_all(MemoryPartSource& src) {
  // The loop stops on the first nonzero code from next or skip, and on the End entry with rc still
  // 0, so 0 means the archive was read to its end. Files are skipped, not extracted, yet skipping
  // still has to pass through the later parts, which is how faults in parts 1 and 2 come to light.
  // A failed open bypasses the loop, and close runs on each path.
  UnpackSession u;
  int rc = u.open(src, tables());
  while (rc == 0) {
    ArchiveRecord r;
    EntryKind k;
    if ((rc = u.next(&r, &k)) != 0 || k == EntryKind::End) break;
    if (k == EntryKind::File) rc = u.skip(r, {});
  }
  u.close();
  return rc;
}

}  // namespace

// Each case takes a copy of a good series, spoils one thing and expects the message of the check
// that meets it first. Bytes 0 to 51 are the fixed header with the part number at 48, byte 52 is
// the password flag and byte 53 the format. Cutting part 0 to 53 bytes therefore keeps the flag
// but loses the format, which gives 2018 and not 2057.
TEST(ReaderChecks, EachCheckGivesItsMessage) {
  const Parts good = make_series(nullptr);
  const Parts good_pw = make_series("PASSWORD");
  // The cases index parts 1 and 2 directly, so a different count must end the test here.
  ASSERT_EQ(good.size(), 3u);
  // The same file and limit as the good series but identifier 778 in place of 777. Its part 1 is
  // well formed and carries the right number, so the comparison with part 0 is what has to refuse
  // it.
  const Parts other_run = [] {
    MemoryPartTarget t;
    PackSession s;
    WriterOptions o;
    o.limit = 60000;
    o.stamp = {778, 2026, 22, 12};  // another identifier
    s.begin(t, tables(), o);
    auto data = kvtest::pk::random_bytes(1, 130000);
    ArchiveRecord r = make_record("GROS", "BIN", kAttrArchive, nullptr, uint32_t(data.size()));
    MemoryContent c(data);
    MemoryScratch scratch;
    std::string line;
    s.add_file(r, c, scratch, {}, &line);
    s.finish();
    return t.parts;
  }();
  // craft changes the parts in place before they are opened. password is what the source answers,
  // and null leaves the source's own default. The lower-case "password" opening an archive made
  // with "PASSWORD" shows that letter case doesn't count.
  struct Case {
    const char* name;
    const Parts* base;
    std::function<void(Parts&)> craft;
    const char* password;
    int expect;
  } cases[] = {
      {"intact series", &good, [](Parts&) {}, nullptr, 0},
      {"intact with password", &good_pw, [](Parts&) {}, "password", 0},
      {"part 0 missing", &good, [](Parts& p) { p.clear(); }, nullptr, 2017},
      {"part 0 shorter than 52 bytes", &good, [](Parts& p) { p[0].resize(51); }, nullptr, 2018},
      {"magic wrong", &good, [](Parts& p) { p[0][3] = 'X'; }, nullptr, 2054},
      {"magic of another case", &good, [](Parts& p) { p[0][0] = 'k'; }, nullptr, 2054},
      {"part number 1 in part 0", &good, [](Parts& p) { p[0][48] = 1; }, nullptr, 2055},
      {"no flag and format bytes", &good, [](Parts& p) { p[0].resize(53); }, nullptr, 2018},
      {"password flag 2", &good, [](Parts& p) { p[0][52] = 2; }, nullptr, 2057},
      {"check block cut", &good_pw, [](Parts& p) { p[0].resize(54 + 39); }, "PASSWORD", 2018},
      {"password too short", &good_pw, [](Parts&) {}, "PASSW", 2051},
      {"password wrong", &good_pw, [](Parts&) {}, "PASSWORT", 2056},
      {"format 149", &good, [](Parts& p) { p[0][53] = 149; }, nullptr, 2057},
      {"format 154", &good, [](Parts& p) { p[0][53] = 154; }, nullptr, 2057},
      {"part 1 missing", &good, [](Parts& p) { p.resize(1); }, nullptr, 2017},
      {"part 1 shorter than its header", &good, [](Parts& p) { p[1].resize(40); }, nullptr, 2018},
      {"part 1 magic wrong", &good, [](Parts& p) { p[1][10] ^= 1; }, nullptr, 2054},
      {"part 0 offered as part 1", &good, [](Parts& p) { p[1] = p[0]; }, nullptr, 2055},
      {"part 1 of another run", &good, [&](Parts& p) { p[1] = other_run[1]; }, nullptr, 2058},
      {"part 2 with another date", &good, [](Parts& p) { p[2][46] = 23; }, nullptr, 2058},
      {"part 2 missing", &good, [](Parts& p) { p.resize(2); }, nullptr, 2017},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPartSource src;
    // The copy keeps the shared base series unspoiled for the cases that follow.
    src.parts = *c.base;
    c.craft(src.parts);
    if (c.password) src.password = c.password;
    EXPECT_EQ(read_all(src), c.expect);
  }
}

// Checks the order of the questions as well as their codes: the password is settled first, then
// the place of the series is asked. A cancel code given as an answer comes back unchanged as the
// result of the reading.
TEST(ReaderChecks, PasswordAndSeriesQuestions) {
  {
    // Cancelling the password dialog ends with 3670; a short password is refused before
    // the series question comes.
    MemoryPartSource src;
    src.parts = make_series("PASSWORD");
    src.password_answer = 3670;
    EXPECT_EQ(read_all(src), 3670);
    MemoryPartSource s2;
    s2.parts = make_series("PASSWORD");
    s2.password = "ABC";
    EXPECT_EQ(read_all(s2), 2051);
    // The count must stay 0, since asking for the place of a series that can't be unlocked would
    // be pointless.
    EXPECT_EQ(s2.series_asked, 0);
  }
  {
    // A series asks where its parts are; its answer ends the reading when it is a cancel.
    MemoryPartSource src;
    src.parts = make_series(nullptr);
    src.series_answer = 3670;
    EXPECT_EQ(read_all(src), 3670);
    EXPECT_EQ(src.series_asked, 1);
    // A single part never asks.
    MemoryPartSource one;
    one.parts = make_series(nullptr, false);
    EXPECT_EQ(read_all(one), 0);
    EXPECT_EQ(one.series_asked, 0);
    // Part 0 is opened once and no part 1 is looked for, so a single archive never causes a
    // request for another part.
    EXPECT_EQ(one.opened, (std::vector<uint32_t>{0}));
  }
}

namespace {

// An archive whose logical stream is given record by record (normal coding, no parts).
Parts archive_of(const std::vector<ArchiveRecord>& records) {
  // The records go straight to the writer as raw bytes, past make_record and PackSession, so that
  // names and attributes a packer would not produce can reach the reader. No file data follows a
  // record, so a file record must have size 0.
  MemoryPartTarget target;
  ArchiveWriter w;
  WriterOptions o;
  EXPECT_EQ(0, w.begin(target, tables(), o));
  for (const ArchiveRecord& r : records) w.put(reinterpret_cast<const uint8_t*>(&r), sizeof r);
  // A record of zeros closes the stream, and the reader reports it as End.
  ArchiveRecord end;
  std::memset(&end, 0, sizeof end);
  w.put(reinterpret_cast<const uint8_t*>(&end), sizeof end);
  EXPECT_EQ(0, w.finish());
  return target.parts;
}

// Copies nlen bytes without adding a zero. Shorter names are ended by the zero fill, while nine
// bytes fill the name and leave it without one, as one case needs. nlen must not exceed the field.
ArchiveRecord raw(const char* name, std::size_t nlen, uint8_t attr) {
  ArchiveRecord r;
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.name, name, nlen);
  r.attr = attr;
  return r;
}

}  // namespace

// Attribute 0x10 opens a directory and 0x50, the same bit with 0x40, closes it. Either 0x40 alone
// or 0x80 is refused, while 0x20 changes nothing.
TEST(ReaderChecks, HostileRecordsStopWith2057) {
  ArchiveRecord dir = raw("D", 1, 0x10), end = raw("D", 1, 0x50), file = raw("F", 1, 0x00);
  std::vector<ArchiveRecord> deep;
  for (int i = 0; i < 20; ++i) deep.push_back(raw("ABCDEFGH", 8, 0x10));  // 20 x 9 > 120
  // records_before_failure counts the records handed out before the refusal. For the deep case
  // each level takes eight letters and a separator: 13 levels make 117 characters, within 120, and
  // a 14th would make 126, so 13 records pass.
  struct Case {
    const char* name;
    std::vector<ArchiveRecord> records;
    int expect;
    int records_before_failure;
  } cases[] = {
      {"balanced", {dir, file, end}, 0, 3},
      {"end of directory at depth 0", {end}, 2057, 0},
      {"end after the directory closed", {dir, end, end}, 2057, 2},
      {"dot dot", {raw("..", 2, 0x10)}, 2057, 0},
      {"backslash", {raw("A\\B", 3, 0x00)}, 2057, 0},
      {"slash", {raw("A/B", 3, 0x00)}, 2057, 0},
      {"colon", {raw("C:", 2, 0x10)}, 2057, 0},
      {"control byte", {raw("A\x07", 2, 0x00)}, 2057, 0},
      {"name without its zero", {raw("ABCDEFGHI", 9, 0x00)}, 2057, 0},
      {"skip mark", {raw("F", 1, 0x80)}, 2057, 0},
      {"end mark without directory bit", {raw("F", 1, 0x40)}, 2057, 0},
      {"selected bit is ignored", {raw("F", 1, 0x20)}, 0, 1},
      {"nesting beyond the path limit", deep, 2057, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPartSource src;
    src.parts = archive_of(c.records);
    UnpackSession u;
    // The part header is valid in each case, so opening must succeed and the failure has to come
    // from reading a record.
    ASSERT_EQ(0, u.open(src, tables()));
    int rc = 0, n = 0;
    for (;;) {
      ArchiveRecord r;
      EntryKind k;
      if ((rc = u.next(&r, &k)) != 0 || k == EntryKind::End) break;
      // Reached only by an accepted record: a refused one and the End entry leave the loop first.
      // The balanced case thus counts 3, for the directory, the file and the directory's end.
      ++n;
      // A file record here has size 0: nothing to skip.
    }
    EXPECT_EQ(rc, c.expect);
    EXPECT_EQ(n, c.records_before_failure);
  }
}

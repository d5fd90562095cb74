// The packer on a real host directory through the file services: the engine's file
// functions, a series of parts in a directory, unpacking into a target tree.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "../panes/host_machine.h"
#include "packer/memory_parts.h"
#include "packer/tree_files.h"
#include "test_data.h"

using namespace kv::packer;
using kvtest::pk::tables;
namespace fs = std::filesystem;

namespace {

// Gathers the progress lines of one or more calls and doubles as the cancel switch. The static
// functions get the object back through the context pointer, so a Lines must stay alive and in
// place while its hooks are in use.
struct Lines {
  std::vector<std::string> lines;
  // A negative value never cancels. Otherwise the answer turns to yes once that many lines are
  // held, and lines left from earlier calls with the same object count too.
  int cancel_after = -1;
  static void line(void* c, const char* t) { static_cast<Lines*>(c)->lines.push_back(t); }
  static bool cancelled(void* c) {
    auto* l = static_cast<Lines*>(c);
    return l->cancel_after >= 0 && int(l->lines.size()) >= l->cancel_after;
  }
  ProgressHooks hooks() { return ProgressHooks{&line, &cancelled, this}; }
};

std::string str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The bytes follow the layout that pack_stamp writes: 0x0A is hour 10 and 0x14 is minute 20, both
// with zero seconds bits above. 0x3B is 7 << 3 | 3, day 7 and the upper bits of month 6. 0x2D is
// 45 years after 1980 with the low month bit clear.
const uint8_t kStamp[4] = {0x0A, 0x14, 0x3B, 0x2D};  // 10:20, day 7, month 6, 2025

// Plays the user for the "file exists" question: answers are taken from the front of the queue,
// and every question is logged before an answer is looked for, so even an unanswered one shows up
// in asked.
struct Answers : UnpackQuestions {
  std::vector<ExistsAnswer> queue;
  std::vector<std::pair<std::string, bool>> asked;
  int file_exists(const std::string& name, bool renamed, ExistsAnswer* a) override {
    asked.push_back({name, renamed});
    // Running out of answers acts as a cancel, so a test that expects no question can pass an
    // empty Answers and will fail with 3670 if one is asked.
    if (queue.empty()) return 3670;
    *a = queue.front();
    queue.erase(queue.begin());
    return 0;
  }
};

}  // namespace

// The stamp comes from the running clock, so only ranges can be checked.
TEST(PackerFiles, SeriesStampOfNow) {
  ArchiveStamp a = archive_stamp_now();
  EXPECT_GE(a.year, 2024);
  EXPECT_GE(a.month, 1);
  EXPECT_LE(a.month, 12);
  EXPECT_GE(a.day, 1);
  EXPECT_LE(a.day, 31);
}

// Packs a file to bare code and back, then provokes the failures. The bare code carries no header:
// the size, attributes and date needed to restore the file are handed to expand_file by the
// caller.
TEST(PackerFiles, EngineFileFunctions) {
  kvtest::HostMachine m;
  auto data = kvtest::pk::text_bytes(6, 50000);
  m.file("SRC.TXT", str(data));
  Lines l;
  uint32_t len = 0;
  ASSERT_EQ(0, compress_file(tables(), "C:\\SRC.TXT", "C:\\CODE.BIN", "SRC.TXT", l.hooks(), &len));
  EXPECT_EQ(len, fs::file_size(m.host("CODE.BIN")));
  ASSERT_FALSE(l.lines.empty());
  // The last progress line gives the uncompressed total of 50000, not the size of the code in len.
  EXPECT_EQ(l.lines.back(), "SRC.TXT >> 50000");
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
  // same idiom finds KV_ names further down.
  EXPECT_EQ(l.lines.front().rfind("SRC.TXT >> ", 0), 0u);
  ArchiveRecord r = make_record("SRC", "TXT", kAttrArchive | kAttrReadOnly, kStamp, uint32_t(data.size()));
  bool created = false;
  Lines l2;
  ASSERT_EQ(0, expand_file(tables(), "C:\\CODE.BIN", "C:\\BACK.TXT", uint32_t(data.size()), r, "BACK.TXT",
                           l2.hooks(), &created));
  EXPECT_TRUE(created);
  EXPECT_EQ(kvtest::read_file(m.host("BACK.TXT")), str(data));
  EXPECT_EQ(l2.lines.back(), "BACK.TXT << 50000");
  struct stat st;
  ASSERT_EQ(0, stat(m.host("BACK.TXT").c_str(), &st));
  EXPECT_EQ(st.st_mode & 0222, 0u);  // read-only from the record
  // The stamp holds local time without a zone, so the file time is converted with localtime_r.
  // Comparing in UTC would make the result depend on the zone of the host.
  std::tm tm{};
  time_t mt = st.st_mtime;
  localtime_r(&mt, &tm);
  EXPECT_EQ(tm.tm_year + 1900, 2025);
  EXPECT_EQ(tm.tm_mon + 1, 6);
  EXPECT_EQ(tm.tm_mday, 7);
  EXPECT_EQ(tm.tm_hour, 10);
  EXPECT_EQ(tm.tm_min, 20);
  // Failures: a missing source, a cancel (the destination goes), a code cut short.
  EXPECT_EQ(2017, compress_file(tables(), "C:\\NONE.TXT", "C:\\X.BIN", "NONE.TXT", l.hooks(), &len));
  // A fresh Lines is needed here: l already holds lines from the calls above, and they would count
  // towards cancel_after.
  Lines c;
  c.cancel_after = 3;
  EXPECT_EQ(3670, compress_file(tables(), "C:\\SRC.TXT", "C:\\X.BIN", "SRC.TXT", c.hooks(), &len));
  EXPECT_FALSE(fs::exists(m.host("X.BIN")));
  std::string code = kvtest::read_file(m.host("CODE.BIN"));
  // Half the code is a valid start that ends too early. This gives 2018, while a source that can't
  // be found gives 2017.
  m.file("CUT.BIN", code.substr(0, code.size() / 2));
  EXPECT_EQ(2018, expand_file(tables(), "C:\\CUT.BIN", "C:\\CUT.TXT", uint32_t(data.size()), r, "CUT.TXT",
                              l2.hooks(), &created));
  // An empty source gives an empty code.
  m.file("EMPTY", "");
  ASSERT_EQ(0, compress_file(tables(), "C:\\EMPTY", "C:\\EMPTY.BIN", "EMPTY", l.hooks(), &len));
  EXPECT_EQ(len, 0u);
}

namespace {

// Packs the host tree below C:\SRC (files and one level of directories) into dir.
int pack_tree(kvtest::HostMachine& m, const std::string& dir, const std::string& prefix, WriterOptions o,
              std::vector<std::string>* lines, std::vector<std::string> order) {
  DirPartTarget parts(dir, prefix);
  PackSession s;
  // A failed begin returns at once; abort is called only for a session that was started.
  if (int rc = s.begin(parts, tables(), o)) return rc;
  Lines l;
  for (const std::string& e : order) {
    std::string line;
    int rc = 0;
    // The order list is a small script: "SOUS/" opens a directory, "-SOUS" closes it, and any
    // other entry is a file path relative to SRC. The caller must pair the opening and closing
    // entries, as nothing here checks them.
    if (e.back() == '/') {
      std::string name = e.substr(0, e.size() - 1);
      rc = s.begin_directory(make_record(name.c_str(), "", kAttrDirectory, kStamp, 0));
    } else if (e.front() == '-') {
      rc = s.end_directory(e.substr(1).c_str(), "");
    } else {
      // The entry is used twice: with slashes for the host path, and with backslashes for the DOS
      // path that the packer opens.
      std::string host = m.host("SRC/" + e);
      std::string base = fs::path(e).filename().string();
      std::string stem = fs::path(base).stem().string(), ext = fs::path(base).extension().string();
      // extension() keeps its dot, but the record holds the bare extension: ".TXT" becomes "TXT".
      if (!ext.empty()) ext = ext.substr(1);
      std::string dos = "C:\\SRC\\" + e;
      for (char& ch : dos)
        if (ch == '/') ch = '\\';
      // The size goes into the record before the data is packed. fs::file_size throws for a
      // missing file, so each listed file must exist on the host.
      ArchiveRecord r = make_record(stem.c_str(), ext.c_str(), kAttrArchive, kStamp,
                                    uint32_t(fs::file_size(host)));
      // The part target is passed along with the session so that a source file that belongs to the
      // series being written can be recognised and refused with 2053.
      rc = pack_file_entry(s, &parts, dos.c_str(), r, l.hooks(), &line);
      // The line is kept before rc is looked at, so a refused entry adds one too. Directory
      // entries add none, which matters when lines are checked by index.
      if (lines) lines->push_back(line);
    }
    if (rc) {
      s.abort();
      return rc;
    }
  }
  return s.finish();
}

// Unpacks dir\PREFIX0000.KVC into target; the first failure.
int unpack_tree(const std::string& dir, const std::string& prefix, const std::string& target,
                UnpackOptions& options, Answers& answers, const char* password = nullptr) {
  DirPartSource src(dir, prefix);
  struct Pw {
    const char* pw;
    static int ask(void* c, char* out) {
      auto* p = static_cast<Pw*>(c);
      // No password given means the user cancels the prompt; archives without a password are
      // unpacked this way.
      if (!p->pw) return 3670;
      std::strcpy(out, p->pw);
      return 0;
    }
  } pw{password};
  // The callback and its context are set before open, the first call that is handed the source. pw
  // is a local that outlives the session's work.
  src.ask = &Pw::ask;
  src.ctx = &pw;
  UnpackSession u;
  int rc = u.open(src, tables(), walk_path_room(target));
  Lines l;
  while (rc == 0) {
    ArchiveRecord r;
    EntryKind k;
    // End leaves the loop with rc still 0, so a complete archive returns success. Any other
    // failure leaves through the same line or the loop condition.
    if ((rc = u.next(&r, &k)) != 0 || k == EntryKind::End) break;
    // Only directory starts and files need work here; for any other kind the loop simply asks for
    // the next entry.
    if (k == EntryKind::BeginDirectory) {
      DirOutcome d;
      rc = unpack_directory_entry(target, u, r, options, &d);
    } else if (k == EntryKind::File) {
      FileOutcome f;
      rc = unpack_file_entry(target, u, r, options, answers, l.hooks(), &f);
    }
  }
  // Reached on success and on every failure, including a failed open, so the session is closed on
  // each path.
  u.close();
  return rc;
}

}  // namespace

// Runs the whole way through: pack a tree into limited parts under a password, unpack it elsewhere
// and compare, once in each mode.
TEST(PackerFiles, SeriesInADirectoryAndBackIntoATree) {
  kvtest::HostMachine m;
  m.mkdir("SRC/SOUS");
  m.mkdir("ARC");
  m.mkdir("DEST");
  auto text = kvtest::pk::text_bytes(7, 200000), noise = kvtest::pk::random_bytes(8, 90000);
  m.file("SRC/TEXTE.TXT", str(text));
  m.file("SRC/SOUS/BRUIT.BIN", str(noise));
  m.file("SRC/SOUS/VIDE", "");
  for (bool strong : {false, true}) {
    SCOPED_TRACE(strong ? "strong" : "normal");
    WriterOptions o;
    o.strong = strong;
    // The 90000 random bytes do not shrink, so a limit of 60000 forces at least two parts and a
    // file that crosses from one part into the next.
    o.limit = 60000;
    o.password = "KESTREL";
    std::vector<std::string> lines;
    ASSERT_EQ(0, pack_tree(m, "C:\\ARC", "AB__", o, &lines,
                           {"TEXTE.TXT", "SOUS/", "SOUS/BRUIT.BIN", "SOUS/VIDE", "-SOUS"}));
    std::vector<std::uintmax_t> sizes;
    // Counts the parts by trying names upwards from 0000 until one is absent, so a gap in the
    // series would end the count early.
    for (uint32_t n = 0; fs::exists(m.host("ARC/AB__" + part_number_text(n) + ".KVC")); ++n)
      sizes.push_back(fs::file_size(m.host("ARC/AB__" + part_number_text(n) + ".KVC")));
    ASSERT_GE(sizes.size(), 2u);
    // Each part but the last must be filled to the exact limit; the last holds whatever remains.
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 60000u);
    if (strong) {
      EXPECT_EQ(lines[1], "BRUIT.BIN Compactage impossible");
      EXPECT_EQ(lines[2], "VIDE Compactage impossible");
    }
    UnpackOptions opt;
    Answers a;
    // The password is given in lower case though the archive was made with capitals, so this also
    // checks that case does not matter.
    ASSERT_EQ(0, unpack_tree("C:\\ARC", "AB__", "C:\\DEST", opt, a, "kestrel"));
    EXPECT_EQ(kvtest::read_file(m.host("DEST/TEXTE.TXT")), str(text));
    EXPECT_EQ(kvtest::read_file(m.host("DEST/SOUS/BRUIT.BIN")), str(noise));
    EXPECT_TRUE(fs::exists(m.host("DEST/SOUS/VIDE")));
    EXPECT_EQ(fs::file_size(m.host("DEST/SOUS/VIDE")), 0u);
    // No temporary file is left anywhere in the tree.
    for (auto& e : fs::recursive_directory_iterator(m.dir.path()))
      EXPECT_EQ(e.path().filename().string().rfind("KV_", 0), std::string::npos) << e.path();
    // The second pass needs a clean start: files left in DEST would raise questions that the empty
    // Answers cancels, and old parts in ARC could be counted among the new ones.
    fs::remove_all(m.host("DEST"));
    m.mkdir("DEST");
    for (auto& e : fs::directory_iterator(m.host("ARC"))) fs::remove(e.path());
  }
}

// The part files may lie in the directory being packed. What decides is the directory together
// with the prefix, not whether this run has written that part yet.
TEST(PackerFiles, AnArchiveIsNeverPackedIntoItself) {
  kvtest::HostMachine m;
  m.mkdir("SRC");
  m.file("SRC/A.TXT", "hello hello hello");
  WriterOptions o;
  // The parts go into the source directory, and part 0 is offered as a source file.
  m.file("SRC/AB__0000.KVC", "old");  // an older archive of that name is replaced
  std::vector<std::string> lines;
  EXPECT_EQ(2053, pack_tree(m, "C:\\SRC", "AB__", o, &lines, {"A.TXT", "AB__0000.KVC"}));
  // Also a part made already (the buffer was flushed: part 0 exists) and a later part.
  m.file("SRC/BIG.BIN", str(kvtest::pk::random_bytes(3, 30000)));
  // Part 3 is a leftover that holds other content, yet it is refused as well, because its name
  // belongs to the series being written.
  m.file("SRC/AB__0003.KVC", "older series");
  EXPECT_EQ(2053, pack_tree(m, "C:\\SRC", "AB__", o, &lines, {"BIG.BIN", "AB__0003.KVC"}));
  // Another prefix, or the same name in another directory, is an ordinary file.
  m.mkdir("SRC/SUB");
  m.file("SRC/SUB/AB__0000.KVC", "elsewhere");
  m.file("SRC/CD__0000.KVC", "other series");
  // Both files pass: CD__ is another prefix, and the second AB__0000.KVC lies in SUB, not beside
  // the parts.
  EXPECT_EQ(0, pack_tree(m, "C:\\SRC", "AB__", o, &lines, {"CD__0000.KVC", "SUB/", "SUB/AB__0000.KVC", "-SUB"}));
}

// The blocks share one archive and one DEST and depend on their order: the second and third rely
// on the "old a" that the first leaves in A.TXT.
TEST(PackerFiles, ExistingTargetsAndFailures) {
  kvtest::HostMachine m;
  m.mkdir("SRC");
  m.mkdir("ARC");
  m.mkdir("DEST");
  auto text = kvtest::pk::text_bytes(9, 30000);
  m.file("SRC/A.TXT", str(text));
  m.file("SRC/B.TXT", "second");
  WriterOptions o;
  o.strong = true;
  ASSERT_EQ(0, pack_tree(m, "C:\\ARC", "XY__", o, nullptr, {"A.TXT", "B.TXT"}));
  {
    // Both exist: rename the first (to a name that exists too, then a free one),
    // overwrite all for the rest.
    m.file("DEST/A.TXT", "old a");
    m.file("DEST/TAKEN.TXT", "taken");
    m.file("DEST/B.TXT", "old b");
    Answers a;
    ExistsAnswer r1;
    r1.what = ExistsAnswer::Rename;
    std::strcpy(r1.name, "TAKEN");
    std::strcpy(r1.ext, "TXT");
    // The copy keeps the Rename choice and the extension TXT, so only the name has to change.
    ExistsAnswer r2 = r1;
    std::strcpy(r2.name, "NOUVEAU");
    ExistsAnswer all;
    all.what = ExistsAnswer::OverwriteAll;
    a.queue = {r1, r2, all};
    UnpackOptions opt;
    ASSERT_EQ(0, unpack_tree("C:\\ARC", "XY__", "C:\\DEST", opt, a));
    ASSERT_EQ(a.asked.size(), 3u);
    EXPECT_EQ(a.asked[0], (std::pair<std::string, bool>{"A.TXT", false}));
    // A new name that is taken leads to a second question about that name, with renamed set to
    // true.
    EXPECT_EQ(a.asked[1], (std::pair<std::string, bool>{"TAKEN.TXT", true}));  // 2025 shown first
    EXPECT_EQ(a.asked[2], (std::pair<std::string, bool>{"B.TXT", false}));
    // The options are changed by the answer: OverwriteAll is stored in opt, and so the caller must
    // pass the same object for the whole run.
    EXPECT_TRUE(opt.overwrite_all);
    EXPECT_EQ(kvtest::read_file(m.host("DEST/A.TXT")), "old a");
    EXPECT_EQ(kvtest::read_file(m.host("DEST/TAKEN.TXT")), "taken");
    EXPECT_EQ(kvtest::read_file(m.host("DEST/NOUVEAU.TXT")), str(text));
    EXPECT_EQ(kvtest::read_file(m.host("DEST/B.TXT")), "second");
  }
  {
    // A cancel at the question ends with 3670 and leaves the file alone.
    Answers a;
    // Fresh options are essential, since the overwrite_all set in the block above would suppress
    // the question.
    UnpackOptions opt;
    EXPECT_EQ(3670, unpack_tree("C:\\ARC", "XY__", "C:\\DEST", opt, a));
    EXPECT_EQ(kvtest::read_file(m.host("DEST/A.TXT")), "old a");
  }
  {
    // An archive cut inside A.TXT's code: the overwrite fails, the old file stays whole
    // and no temporary file is left.
    std::string whole = kvtest::read_file(m.host("ARC/XY__0000.KVC"));
    // Only the first 2000 bytes of the single part remain. When they run out inside A.TXT, the
    // reader goes on to part 1 and fails to open it, hence 2017 and not 2018.
    m.file("ARC/XY__0000.KVC", whole.substr(0, 2000));
    Answers a;
    UnpackOptions opt;
    opt.overwrite_all = true;
    EXPECT_EQ(2017, unpack_tree("C:\\ARC", "XY__", "C:\\DEST", opt, a));  // part 1 is not there
    EXPECT_EQ(kvtest::read_file(m.host("DEST/A.TXT")), "old a");
    for (auto& e : fs::directory_iterator(m.host("DEST")))
      EXPECT_EQ(e.path().filename().string().rfind("KV_", 0), std::string::npos) << e.path();
    // Into an empty target: the incomplete file is deleted again.
    fs::remove(m.host("DEST/A.TXT"));
    // With no old file to fall back on, the same failure must leave no A.TXT at all.
    EXPECT_EQ(2017, unpack_tree("C:\\ARC", "XY__", "C:\\DEST", opt, a));
    EXPECT_FALSE(fs::exists(m.host("DEST/A.TXT")));
  }
}

TEST(PackerFiles, HostileArchiveWritesNothingOutsideTheTarget) {
  kvtest::HostMachine m;
  m.mkdir("ARC");
  m.mkdir("DEST");
  // Records by hand: a directory "..", then a file in it.
  MemoryPartTarget mem;
  // The writer is driven directly, without PackSession, so the records go into the archive exactly
  // as built here.
  ArchiveWriter w;
  WriterOptions o;
  ASSERT_EQ(0, w.begin(mem, tables(), o));
  ArchiveRecord d = make_record("..", "", kAttrDirectory, kStamp, 0);
  ArchiveRecord f = make_record("EVIL", "TXT", kAttrArchive, kStamp, 4);
  // 24 zero bytes form the end record that closes the archive.
  uint8_t zero[24] = {};
  w.put(reinterpret_cast<uint8_t*>(&d), 24);
  w.put(reinterpret_cast<uint8_t*>(&f), 24);
  // The four bytes match the size of 4 in the file record; another length would shift the records
  // after it.
  w.put(reinterpret_cast<const uint8_t*>("evil"), 4);
  w.put(zero, 24);
  ASSERT_EQ(0, w.finish());
  m.file("ARC/EV__0000.KVC", str(mem.parts[0]));
  Answers a;
  UnpackOptions opt;
  EXPECT_EQ(2057, unpack_tree("C:\\ARC", "EV__", "C:\\DEST", opt, a));
  // DEST\.. is the root of C:, so this is where the file would land if the directory name were
  // followed.
  EXPECT_FALSE(fs::exists(m.host("EVIL.TXT")));
  EXPECT_TRUE(fs::is_empty(m.host("DEST")));
}

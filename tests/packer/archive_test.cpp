// Whole archives in memory: every coding, with and without password, one part or cut at
// 60000 bytes; then the reader's checks on crafted parts.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "packer/memory_parts.h"
#include "packer/sessions.h"
#include "test_data.h"

using namespace kv::packer;
using kvtest::pk::tables;

namespace {

struct Entry {
  enum Kind { File, Dir, EndDir } kind;
  std::string name, ext;
  std::vector<uint8_t> data;
};

std::vector<Entry> sample_tree() {
  return {
      {Entry::File, "TEXTE", "TXT", kvtest::pk::text_bytes(1, 100000)},
      {Entry::File, "VIDE", "", {}},
      {Entry::Dir, "SOUS", "", {}},
      {Entry::File, "ALEA", "BIN", kvtest::pk::random_bytes(2, 70000)},
      {Entry::Dir, "PLUS", "BAS", {}},
      {Entry::File, "ZEROS", "DAT", std::vector<uint8_t>(200000, 0)},
      {Entry::File, "UN", "", {0x42}},
      {Entry::EndDir, "PLUS", "BAS", {}},
      {Entry::EndDir, "SOUS", "", {}},
      {Entry::File, "FIN", "TXT", kvtest::pk::text_bytes(3, 5000)},
  };
}

const uint8_t kStamp[4] = {0x0C, 0x1E, 0x7B, 0x2E};

struct Packed {
  std::vector<std::vector<uint8_t>> parts;
  std::vector<std::string> lines;
};

Packed pack(const std::vector<Entry>& tree, const WriterOptions& o) {
  MemoryPartTarget target;
  PackSession s;
  EXPECT_EQ(0, s.begin(target, tables(), o));
  Packed p;
  MemoryScratch scratch;
  for (const Entry& e : tree) {
    ArchiveRecord r = make_record(e.name.c_str(), e.ext.c_str(), kAttrArchive | kAttrReadOnly, kStamp,
                                  uint32_t(e.data.size()));
    switch (e.kind) {
      case Entry::File: {
        MemoryContent content(e.data);
        std::string line;
        EXPECT_EQ(0, s.add_file(r, content, scratch, {}, &line));
        p.lines.push_back(line);
        EXPECT_FALSE(scratch.exists);  // the temporary code is gone
        break;
      }
      case Entry::Dir:
        EXPECT_EQ(0, s.begin_directory(r));
        break;
      case Entry::EndDir:
        EXPECT_EQ(0, s.end_directory(e.name.c_str(), e.ext.c_str()));
        break;
    }
  }
  EXPECT_EQ(0, s.finish());
  p.parts = target.parts;
  return p;
}

// Reads the whole archive back into a list of entries (paths included).
int unpack(const std::vector<std::vector<uint8_t>>& parts, const char* password,
           std::vector<Entry>* out, std::vector<std::string>* paths = nullptr,
           MemoryPartSource* src_out = nullptr) {
  MemoryPartSource src;
  src.parts = parts;
  if (password) src.password = password;
  UnpackSession u;
  int rc = u.open(src, tables());
  MemoryScratch scratch;
  while (rc == 0) {
    ArchiveRecord r;
    EntryKind kind;
    if ((rc = u.next(&r, &kind)) != 0) break;
    if (kind == EntryKind::End) break;
    std::string name(r.name), ext(r.ext);
    if (kind == EntryKind::File) {
      MemoryTarget t;
      bool created = false;
      rc = u.extract(r, t, scratch, {}, &created);
      if (rc) break;
      EXPECT_TRUE(created);
      EXPECT_TRUE(t.completed);
      EXPECT_EQ(0, std::memcmp(t.record.stamp, kStamp, 4));
      out->push_back({Entry::File, name, ext, t.data});
      if (paths) paths->push_back(u.walk_path() + "\\" + record_plain_name(r));
    } else {
      out->push_back({kind == EntryKind::BeginDirectory ? Entry::Dir : Entry::EndDir, name, ext, {}});
      if (paths) paths->push_back(u.entered_path());
    }
  }
  u.close();
  if (src_out) *src_out = src;
  return rc;
}

bool same_tree(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].name != b[i].name || a[i].ext != b[i].ext || a[i].data != b[i].data)
      return false;
  return true;
}

}  // namespace

TEST(Archive, RoundTripsThroughEveryCoding) {
  auto tree = sample_tree();
  for (bool strong : {false, true})
    for (const char* password : {static_cast<const char*>(nullptr), "Motdepasse 42"})
      for (uint32_t limit : {kNoLimit, 60000u}) {
        SCOPED_TRACE(std::string(strong ? "strong" : "normal") + (password ? " password" : "") +
                     (limit == kNoLimit ? " one part" : " 60000"));
        WriterOptions o;
        o.strong = strong;
        o.password = password;
        o.limit = limit;
        o.stamp = {0x12345678, 2026, 21, 12};
        Packed p = pack(tree, o);
        ASSERT_FALSE(p.parts.empty());
        if (limit == kNoLimit) {
          EXPECT_EQ(p.parts.size(), 1u);
        } else {
          EXPECT_GE(p.parts.size(), 2u);
          for (std::size_t i = 0; i + 1 < p.parts.size(); ++i) EXPECT_EQ(p.parts[i].size(), limit) << i;
          EXPECT_LE(p.parts.back().size(), limit);
          EXPECT_GT(p.parts.back().size(), kPartHeaderSize);  // never an empty last part
          // Part 1 is its 52-byte header, then the stream goes on.
          uint8_t h[kPartHeaderSize];
          build_part_header(h, o.stamp, 1);
          EXPECT_EQ(0, std::memcmp(p.parts[1].data(), h, sizeof h));
        }
        const auto& p0 = p.parts[0];
        EXPECT_EQ(0, std::memcmp(p0.data(), kArchiveMagic, kMagicSize));
        EXPECT_EQ(p0[52], password ? 1 : 0);
        EXPECT_EQ(p0[53], (strong ? 152 : 150) + (limit == kNoLimit ? 0 : 1));
        EXPECT_EQ(get_le32(p0.data() + 40), 0x12345678u);
        std::vector<Entry> back;
        std::vector<std::string> paths;
        MemoryPartSource used;
        ASSERT_EQ(0, unpack(p.parts, password ? "MOTDEPASSE 42" : nullptr, &back, &paths, &used));
        EXPECT_TRUE(same_tree(back, tree));
        EXPECT_EQ(paths[5], "\\SOUS\\PLUS.BAS\\ZEROS.DAT");
        EXPECT_EQ(paths[7], "\\SOUS");  // after PLUS.BAS is closed
        EXPECT_EQ(paths[8], "");
        EXPECT_EQ(used.series_asked, limit == kNoLimit ? 0 : 1);
        EXPECT_EQ(used.password_asked, password ? 1 : 0);
        if (strong) {
          EXPECT_EQ(p.lines[0].rfind("TEXTE.TXT r\xE9" "duit d'environ ", 0), 0u) << p.lines[0];
          EXPECT_EQ(p.lines[1], "VIDE Compactage impossible");
          EXPECT_EQ(p.lines[2], "ALEA.BIN Compactage impossible");
          EXPECT_EQ(p.lines[3], "ZEROS.DAT r\xE9" "duit d'environ 98 %");
        } else {
          for (const auto& l : p.lines) EXPECT_TRUE(l.empty());
        }
      }
}

TEST(Archive, PayloadLengthFields) {
  // Strong coding: an empty file and an incompressible one are stored (0xFFFFFFFF).
  std::vector<Entry> tree = {{Entry::File, "VIDE", "", {}}, {Entry::File, "A", "", {0x41}}};
  WriterOptions o;
  o.strong = true;
  Packed p = pack(tree, o);
  const auto& b = p.parts[0];
  ASSERT_EQ(b.size(), kArchiveHeaderSize + 24 + 4 + 24 + 4 + 1 + 24);
  EXPECT_EQ(get_le32(b.data() + kArchiveHeaderSize + 24), kStoredLength);
  EXPECT_EQ(get_le32(b.data() + kArchiveHeaderSize + 52), kStoredLength);  // 1 byte codes to 1 byte
  EXPECT_EQ(b[kArchiveHeaderSize + 56], 0x41);
  // The end record: 24 zero bytes.
  for (std::size_t i = b.size() - 24; i < b.size(); ++i) EXPECT_EQ(b[i], 0);
  // Normal coding: the end record is one repeat code that joins the zeros before it.
  o.strong = false;
  Packed n = pack({{Entry::File, "A", "", {}}}, o);
  // record "A", 12 zero bytes, attr, stamp, then zeros: the tail is a repeat code of zeros.
  const auto& c = n.parts[0];
  EXPECT_EQ(c[c.size() - 1], 0);
  EXPECT_GE(c[c.size() - 2], 0x80 + 23);
}

TEST(Archive, DataEndingAtTheLimitMakesNoFurtherPart) {
  // Strong coding stores random bytes as they are: header 54 + record 24 + length 4 +
  // content + end record 24 is exactly 60000 bytes.
  WriterOptions o;
  o.limit = 60000;
  o.strong = true;
  std::vector<Entry> tree = {{Entry::File, "X", "", kvtest::pk::random_bytes(5, 60000 - 106)}};
  Packed p = pack(tree, o);
  ASSERT_EQ(p.parts.size(), 1u);
  EXPECT_EQ(p.parts[0].size(), 60000u);
  std::vector<Entry> back;
  EXPECT_EQ(0, unpack(p.parts, nullptr, &back));
  EXPECT_TRUE(same_tree(back, tree));
  // One byte more starts part 1, which holds its header and that one byte.
  tree[0].data.push_back(0x55);
  Packed q = pack(tree, o);
  ASSERT_EQ(q.parts.size(), 2u);
  EXPECT_EQ(q.parts[1].size(), kPartHeaderSize + 1);
  EXPECT_EQ(0, unpack(q.parts, nullptr, &back));
}

TEST(Archive, CutsFallInsideRecordsAndLengthsAndKeyStreamRunsOn) {
  // Many small files: over several parts some cut lands inside a record and (strong)
  // inside a length field; the key stream must run on over every cut.
  std::vector<Entry> tree;
  for (int i = 0; i < 400; ++i)
    tree.push_back({Entry::File, "F" + std::to_string(i), "DAT", kvtest::pk::random_bytes(uint32_t(i), 100 + i * 3)});
  for (bool strong : {false, true}) {
    WriterOptions o;
    o.strong = strong;
    o.limit = 60000;
    o.password = "ABCDEF";
    Packed p = pack(tree, o);
    ASSERT_GE(p.parts.size(), 3u);
    std::vector<Entry> back;
    EXPECT_EQ(0, unpack(p.parts, "abcdef", &back));  // typed in lower case, upper-cased
    EXPECT_TRUE(same_tree(back, tree));
    // The scrambled stream is the plain one under one key stream that starts at the
    // check block and runs over every cut (no restart of a, b or c in a later part).
    WriterOptions plain = o;
    plain.password = nullptr;
    Packed q = pack(tree, plain);
    auto stream = [](const Packed& k, std::size_t skip0) {
      std::vector<uint8_t> v(k.parts[0].begin() + long(skip0), k.parts[0].end());
      for (std::size_t i = 1; i < k.parts.size(); ++i)
        v.insert(v.end(), k.parts[i].begin() + kPartHeaderSize, k.parts[i].end());
      return v;
    };
    std::vector<uint8_t> scrambled = stream(p, kArchiveHeaderSize + kCheckBlockSize);
    std::vector<uint8_t> clear = stream(q, kArchiveHeaderSize);
    ASSERT_EQ(scrambled.size(), clear.size());
    Scrambler sc;
    sc.begin(tables(), "ABCDEF");
    uint8_t check[kCheckBlockSize];
    sc.apply(check, sizeof check);
    sc.apply(scrambled.data(), scrambled.size());
    EXPECT_TRUE(scrambled == clear);
  }
}

TEST(Archive, PasswordScramblesEverythingAfterTheHeader) {
  std::vector<Entry> tree = {{Entry::File, "T", "TXT", kvtest::pk::bytes_of("confidentiel confidentiel")}};
  WriterOptions o;
  o.password = "SECRET";
  Packed p = pack(tree, o);
  std::string bytes(p.parts[0].begin(), p.parts[0].end());
  EXPECT_EQ(bytes.find("confidentiel"), std::string::npos);
  EXPECT_NE(std::memcmp(p.parts[0].data() + 54, kArchiveMagic, 40), 0);
  WriterOptions plain;
  Packed q = pack(tree, plain);
  std::string plain_bytes(q.parts[0].begin(), q.parts[0].end());
  EXPECT_NE(plain_bytes.find("confidentiel"), std::string::npos);
  // Too short a password is refused when packing begins.
  MemoryPartTarget t;
  ArchiveWriter w;
  WriterOptions shortpw;
  shortpw.password = "ABCDE";
  EXPECT_EQ(2051, w.begin(t, tables(), shortpw));
}

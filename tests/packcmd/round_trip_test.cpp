// Packing a tree into the target directory and unpacking it again: the same contents,
// attributes and dates, through both codings, with and without password, in one file or
// cut into 60,000-byte parts.
#include "packcmd_fixture.h"

namespace {

// Packs one tree into \OUT, unpacks it into \BACK and requires the two to match, once for each mix
// of coding, password and splitting listed at the end. A Case decides both which dialog answers
// are scripted and which results are expected. Contents are compared by diff on the host,
// attributes and dates as the DOS calls report them. The second half unpacks the parts that the
// first half wrote.
struct Case {
  const char* label;
  bool strong;
  const char* password;
  bool series;
};

class RoundTrip : public pctest::Packer, public ::testing::WithParamInterface<Case> {};

TEST_P(RoundTrip, TreeComesBackIdentical) {
  const Case& k = GetParam();
  make_tree();
  folder("BACK");
  panes("\\WORK", "\\OUT");
  select("TREE");
  select("TOP", "TXT");
  select("RUNS", "BIN");
  const std::string pw = k.password;
  // The answers are strung together in the order the dialogs come up. Packing asks for the
  // password twice, unpacking only once.
  std::string a = pack_answers(k.series ? 477 : 476, k.strong ? 512 : 511, "ab", pw);
  if (k.series) a += "dialog PACK2\n  check 467 1\n  press 1\n";
  a += "dialog PACKFZ\n  press 1\n";
  if (!pw.empty()) a += code_answers(pw, 2);
  command(9087, a);
  ASSERT_TRUE(has_line("Cliquez sur 'Annuler'")) << all_lines();
  EXPECT_FALSE(has_line("ERREUR")) << all_lines();
  // The tree in the report: directory lines, entry lines one level deeper, closing lines.
  EXPECT_TRUE(has_line("2 3 TREE (Dir)")) << all_lines();
  EXPECT_TRUE(has_line("4 2 DEEP (Dir)")) << all_lines();
  EXPECT_TRUE(has_line("6 3 DEEP (Dir)")) << all_lines();
  if (k.strong) {
    EXPECT_TRUE(has_line("B.BIN Compactage impossible")) << all_lines();
    EXPECT_TRUE(has_line("ZERO Compactage impossible")) << all_lines();
  }
  // The new parts are in the Target pane's listing, without size or date until it is read.
  int t = kv::pane_find_entry(kv::target_pane(), "AB__0000", "KVC");
  ASSERT_GE(t, 0);
  EXPECT_EQ(kv::target_pane().entries[size_t(t)].size, kv::kPlaceholderSize);
  close_report();
  ASSERT_TRUE(fotest::fs::exists(c("OUT/AB__0000.KVC")));
  int parts = 0;
  for (auto& e : fotest::fs::directory_iterator(c("OUT"))) {
    ++parts;
    if (k.series) {
      EXPECT_LE(fotest::fs::file_size(e.path()), 60000u) << e.path();
    }
  }
  // B.BIN alone holds 70,000 random bytes, which no coding shrinks, so a series cut at 60,000
  // needs at least two parts. Without a series there must be a single file.
  EXPECT_EQ(parts > 1, k.series);

  panes("\\OUT", "\\BACK");
  select("AB__0000", "KVC");
  std::string u = "dialog UNPACK2\n  press 1\n";
  if (!pw.empty()) u += "dialog GETCODE\n  set 409 " + pw + "\n  press 1\n";
  if (k.series) u += "dialog UNPACK\n  check 649 1\n  press 1\n";
  command(9089, u);
  EXPECT_FALSE(has_line("ERREUR")) << all_lines();
  EXPECT_TRUE(has_line("6 2 B.BIN..........Ok")) << all_lines();
  EXPECT_TRUE(has_line("4 2 DEEP (Dir)...redéfini")) << all_lines();
  EXPECT_TRUE(has_line("0 2 TOP.TXT........Ok")) << all_lines();
  close_report();
  same_tree("WORK/TREE", "BACK/TREE");
  same_tree("WORK/TOP.TXT", "BACK/TOP.TXT");
  // The three selected entries are all that WORK holds, so equal counts plus a match for every
  // name show that nothing extra was made in BACK. dos_tree zeroes directory dates, so only file
  // dates count.
  auto src = dos_tree("C:\\WORK"), back = dos_tree("C:\\BACK");
  EXPECT_EQ(src.size(), back.size());
  for (const auto& [name, e] : src) {
    auto it = back.find(name);
    ASSERT_NE(it, back.end()) << name;
    EXPECT_TRUE(it->second == e) << name << " attr " << int(e.attr) << "/" << int(it->second.attr) << " time "
                                 << e.time << "/" << it->second.time << " date " << e.date << "/"
                                 << it->second.date;
  }
  // make_tree gave TOP.TXT attributes 0x21; on the host its read-only bit must show as no write
  // permission for owner, group or others.
  struct stat st;
  ASSERT_EQ(stat(c("BACK/TOP.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
}

INSTANTIATE_TEST_SUITE_P(Packer, RoundTrip,
                         ::testing::Values(Case{"NormalOneFile", false, "", false},
                                           Case{"StrongOneFile", true, "", false},
                                           Case{"NormalSeriesPassword", false, "secret1", true},
                                           Case{"StrongSeries", true, "", true},
                                           Case{"StrongOneFilePassword", true, "Kestrel 9!", false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

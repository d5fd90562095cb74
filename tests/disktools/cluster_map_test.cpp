// The cluster map: its layout, the runs painted as one rectangle each, the cache between
// paints, and the command on a fragmented FAT16 image.
#include <vector>

#include "disk/cluster_map.h"
#include "disk_tools_fixture.h"

namespace {

using kv::ClusterClass;
using kv::ClusterMap;
using kv::ClusterMapFonts;
using kv::ClusterMapLayout;

TEST(ClusterMapLayout, CellsGrowWhileTheMapFitsAndANarrowAreaGivesNothing) {
  struct Case {
    uint32_t clusters;
    int w, h;
    int cw, ch, columns, rows, last_row;
  } cases[] = {
      // 100 clusters in 142 x 102 (100 pixels for cells beside a 40-pixel scale): 10 x 10.
      {100, 142, 102, 10, 10, 10, 10, 10},
      // 7 clusters: columns never exceed the count; cells stop one past the height limit of 16 in width.
      {7, 500, 300, 17, 16, 7, 1, 7},
      // Too many clusters for the height at 1 x 1: the 1 x 1 cell all the same.
      {100000, 142, 50, 1, 1, 100, 1000, 100},
      // 25 in 33 pixels: 2 columns of 16, 13 rows of 15, the last holding 25 mod 2.
      {25, 5 * 8 + 2 + 33, 200, 16, 15, 2, 13, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clusters);
    const ClusterMapLayout L = kv::cluster_map_layout(c.clusters, c.w, c.h, 8, 16);
    EXPECT_EQ(c.cw, L.cw);
    EXPECT_EQ(c.ch, L.ch);
    EXPECT_EQ(c.columns, L.columns);
    EXPECT_EQ(c.rows, L.rows);
    EXPECT_EQ(c.last_row, L.last_row);
    EXPECT_LE(uint64_t(L.columns) * L.cw, uint64_t(c.w - 42));
  }
  // No room for one column beside the scale, and no clusters: nothing, no division.
  for (int w : {0, 1, 41, 42}) EXPECT_TRUE(kv::cluster_map_layout(500, w, 300, 8, 16).empty()) << w;
  EXPECT_TRUE(kv::cluster_map_layout(0, 400, 300, 8, 16).empty());
}

TEST(ClusterMapPaint, RunsOfOneColourInARowAreOneRectangleAndRepaintsAreCached) {
  // 4 columns of 10-pixel cells: F F U U | U B R F | F F
  const std::vector<uint16_t> fat = {0, 0, 3, 0xFFFF, 7, 0xFFF7, 0xFFF0, 0, 0, 0};
  ClusterMap map;
  map.set_entries(fat.data(), uint32_t(fat.size()), 512);
  kv::ui::CellGrid g;
  g.set_size(5 * 8 + 2 + 40, 32);
  ClusterMapFonts f;
  f.max_cell_h = 10;
  ASSERT_TRUE(map.paint(g, true, ClusterClass::Used, f));
  ASSERT_EQ(4, map.layout().columns);
  ASSERT_EQ(10, map.layout().cw);
  struct Run {
    int x, y, w;
    ClusterClass c;
    kv::ui::Colour colour;
  } runs[] = {{0, 0, 20, ClusterClass::Free, kv::ui::Colour::Green},
              {20, 0, 20, ClusterClass::Used, kv::ui::Colour::Blue},
              {0, 10, 10, ClusterClass::Used, kv::ui::Colour::Blue},
              {10, 10, 10, ClusterClass::Bad, kv::ui::Colour::Red},
              {20, 10, 10, ClusterClass::Reserved, kv::ui::Colour::Yellow},
              {30, 10, 10, ClusterClass::Free, kv::ui::Colour::Green},
              {0, 20, 20, ClusterClass::Free, kv::ui::Colour::Green}};
  ASSERT_EQ(7, g.count());
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((kv::ui::Rect{runs[i].x, runs[i].y, runs[i].w, 10}), g.rect(i));
    EXPECT_EQ(uint8_t(runs[i].c), g.cell(i).state);
    EXPECT_EQ(runs[i].colour, g.cell(i).bg);
  }
  // The outline follows the short last row: down to 30, along 20, up to 20, across to 40.
  ASSERT_GE(g.lines().size(), 6u);
  EXPECT_EQ((kv::ui::GridLine{0, 30, 20, 30}), g.lines()[1]);
  EXPECT_EQ((kv::ui::GridLine{20, 20, 40, 20}), g.lines()[3]);

  // The same area and design again: nothing is laid out or repainted.
  const int full = g.full_repaints(), cells = g.cell_repaints();
  EXPECT_FALSE(map.paint(g, true, ClusterClass::Used, f));
  EXPECT_EQ(1, map.layouts_made());
  EXPECT_EQ(full, g.full_repaints());
  EXPECT_EQ(cells, g.cell_repaints());

  // Monochrome, bad clusters chosen: the others merge into white runs.
  EXPECT_TRUE(map.paint(g, false, ClusterClass::Bad, f));
  ASSERT_EQ(5, g.count());
  EXPECT_EQ(kv::ui::Colour::White, g.cell(0).bg);
  EXPECT_EQ((kv::ui::Rect{0, 10, 10, 10}), g.rect(1));
  EXPECT_EQ(kv::ui::Colour::Black, g.cell(2).bg);

  // A window shrunk below one column: an empty map.
  g.set_size(20, 32);
  EXPECT_TRUE(map.paint(g, true, ClusterClass::Used, f));
  EXPECT_EQ(0, g.count());
}

class ClusterMapCommand : public dttest::DiskToolsMachine {
 protected:
  void extra_drives() override {
    ASSERT_EQ(0, kvtest::run("mkfs.fat -F 16 -s 1 -C '" + d() + "' 4096 >/dev/null 2>&1"));
    // Fragmented: three files, the middle one deleted, then a larger one that fills the hole
    // and goes on after the last.
    const std::string m = "MTOOLS_SKIP_CHECK=1 ";
    for (const char* n : {"a", "b", "c"}) kvtest::write_file(dir / n, std::string(2048, *n));
    kvtest::write_file(dir / "big", std::string(5000, 'z'));
    ASSERT_EQ(0, kvtest::run(m + "mcopy -i '" + d() + "' '" + (dir / "a") + "' '" + (dir / "b") + "' '" +
                             (dir / "c") + "' :: && " + m + "mdel -i '" + d() + "' ::B && " + m +
                             "mcopy -i '" + d() + "' '" + (dir / "big") + "' ::"));
    // A bad cluster and a reserved one far out, in both FATs.
    std::string img = kvtest::read_file(d());
    const dttest::Image probe(d());
    for (unsigned copy = 0; copy < probe.fats(); ++copy) {
      const size_t base = size_t(probe.reserved() + copy * probe.fat_sectors()) * probe.bps();
      img[base + 300 * 2] = char(0xF7), img[base + 300 * 2 + 1] = char(0xFF);
      img[base + 900 * 2] = char(0xF0), img[base + 900 * 2 + 1] = char(0xFF);
    }
    kvtest::write_file(d(), img);
    add_drive_line("D=image:" + d());
  }
  std::string d() const { return dir / "d.img"; }
};

TEST_F(ClusterMapCommand, TheMapShowsEveryClusterOfTheDiskByItsFatEntry) {
  script(choose('D') + "dialog DISKFAT\n  press 1\n");
  kv::dispatch_command(9064);
  EXPECT_EQ("Lecteur D:", shown_text("DISKFAT", 607));
  // The runs' states as the transcript gives them, equal neighbours (a run cut at the end
  // of a row) taken as one, against the FAT read from the image.
  const dttest::Image img(d());
  std::string expect;
  for (unsigned c = 2; c < img.clusters() + 2; ++c) {
    const unsigned e = img.fat(c);
    const char k = e == 0 ? '0' : e == 0xFFF7 ? '2' : (e >= 0xFFF0 && e <= 0xFFF6) ? '3' : '1';
    if (expect.empty() || expect.back() != k) expect += k;
  }
  ASSERT_GE(expect.size(), 4u) << "the image is not fragmented";
  const std::string grid = shown_text("DISKFAT", 620);
  ASSERT_EQ(0u, grid.find("cells ")) << grid;
  std::string shown;
  for (char k : grid.substr(grid.find(' ', 6) + 1))
    if (shown.empty() || shown.back() != k) shown += k;
  EXPECT_EQ(expect, shown) << grid;
}

// On a screen whose buttons have their shadow in the colour of their face the map is the
// monochrome one, whose radio buttons choose the class shown.
TEST_F(ClusterMapCommand, AFlatScreenGetsTheMonochromeMap) {
  kv::ui::Metrics m;
  m.button_face = m.button_shadow = 0xC0C0C0;
  screen.set_metrics(m);
  script(choose('D') + "dialog DISKFATMONO\n  check 505 1\n  press 1\n");
  kv::dispatch_command(9064);
  const std::string t = transcript();
  EXPECT_EQ(std::string::npos, t.find("DIALOG DISKFAT ")) << t;
  EXPECT_NE(std::string::npos, t.find("END DISKFATMONO press 1")) << t;
  EXPECT_EQ(std::string::npos, t.find("UNANSWERED")) << t;
}

}  // namespace

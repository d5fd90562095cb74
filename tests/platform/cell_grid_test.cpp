#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/cell_grid.h"
#include "platform/dialog_state.h"
#include "platform/ui.h"

namespace {

using kv::ui::Cell;
using kv::ui::CellGrid;
using kv::ui::Colour;
using kv::ui::Rect;

// What the backend would be asked to repaint.
struct Recorder : kv::ui::CellGridObserver {
  std::vector<int> cells;
  int full = 0;
  bool gone = false;
  void cell_changed(int index) override { cells.push_back(index); }
  void grid_changed() override { ++full; }
  void grid_gone() override { gone = true; }
};

Cell red_cross(uint8_t state) {
  Cell c;
  c.mark = kv::ui::CellMark::Cross;
  c.fg = Colour::White;
  c.bg = Colour::Red;
  c.state = state;
  return c;
}

TEST(CellGrid, OnlyARealChangeRepaintsAndOnlyThatCell) {
  Recorder r;  // outlives the grid, which tells it when it goes
  CellGrid g;
  g.set_observer(&r);
  // 160 cells in rows of 10, each 10 x 6 painted on a pitch of 12 x 8, from (3, 4).
  g.set_uniform(160, 10, Rect{3, 4, 10, 6}, 12, 8);
  EXPECT_EQ(g.count(), 160);
  EXPECT_EQ(r.full, 1);
  EXPECT_EQ(g.rect(17), (Rect{3 + 7 * 12, 4 + 8, 10, 6}));

  g.set(17, red_cross(3));
  g.set(17, red_cross(3));   // the same again: nothing to paint
  g.set(160, red_cross(3));  // past the end: ignored
  g.set(-1, red_cross(3));
  EXPECT_EQ(r.cells, std::vector<int>{17});
  EXPECT_EQ(g.cell(17).state, 3);
  EXPECT_EQ(g.cell(16), Cell{});
  // A change of the state alone is a change too (the owner may paint states differently).
  g.set(17, red_cross(4));
  EXPECT_EQ(r.cells, (std::vector<int>{17, 17}));
  EXPECT_EQ(r.full, 1);

  // Anything that moves or recolours every cell repaints the area.
  g.fill(Cell{});
  g.set_background(Colour::DarkGrey);
  g.set_font(kv::ui::FontKind::Oem);
  g.set_decorations({{0, 0, 10, 0, Colour::Black}}, {});
  g.set_decorations({{0, 0, 10, 0, Colour::Black}}, {});  // unchanged
  EXPECT_EQ(r.full, 5);
  EXPECT_EQ(g.full_repaints(), 5);
  EXPECT_EQ(g.cell_repaints(), 2);
  EXPECT_EQ(g.cell(17), Cell{});

  // A batch repaints the area once, and not at all when nothing changed.
  const int full = r.full;
  g.set_cells(158, {red_cross(1), red_cross(2), red_cross(3)});  // the third is past the end
  g.set_cells(158, {red_cross(1), red_cross(2)});
  EXPECT_EQ(r.full, full + 1);
  EXPECT_EQ(g.cell(159).state, 2);
  EXPECT_EQ(r.cells.size(), 2u);

  // A new layout keeps the cells that stay.
  g.set(3, red_cross(2));
  g.set_uniform(4, 2, Rect{0, 0, 5, 5}, 5, 5);
  EXPECT_EQ(g.count(), 4);
  EXPECT_EQ(g.cell(3).state, 2);
}

TEST(CellGrid, HitFindsTheCellUnderThePoint) {
  CellGrid g;
  // Two blocks with a gap between them, as a map of two disk heads has.
  g.set_rects({Rect{0, 0, 8, 8}, Rect{10, 0, 8, 8}, Rect{40, 0, 8, 8}});
  struct Case { int x, y, cell; } cases[] = {
      {0, 0, 0}, {7, 7, 0}, {8, 3, -1}, {10, 0, 1}, {17, 7, 1}, {25, 4, -1},
      {40, 0, 2}, {47, 7, 2}, {48, 0, -1}, {3, 8, -1}, {-1, 0, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(g.hit(c.x, c.y), c.cell) << c.x << "," << c.y;
}

TEST(CellGrid, TheObserverHearsWhenTheModelGoes) {
  Recorder r;
  {
    CellGrid g;
    g.set_observer(&r);
  }
  EXPECT_TRUE(r.gone);
}

TEST(CellGrid, ADialogGridControlHasAModelOfItsSize) {
  std::vector<kv::ui::DialogTemplate> t;
  ASSERT_EQ(kv::ui::parse_dialogs("DIALOG G 100 50 \"c\"\nGRID 290 4 4 84 32\nBUTTON 2 4 40 20 8 \"x\"\nEND\n", t), 0);
  kv::ui::DataDialogHost h(t[0]);
  CellGrid* g = h.grid(290);
  ASSERT_NE(g, nullptr);
  // Default metrics: 8-pixel average width (2 per unit), 16-pixel lines (2 per unit).
  EXPECT_EQ(g->width(), 168);
  EXPECT_EQ(g->height(), 64);
  EXPECT_EQ(h.grid(2), nullptr);
  EXPECT_EQ(h.grid(999), nullptr);
  EXPECT_EQ(h.grid(290), g);  // one model for the life of the dialog

  // The transcript shows the cells' states.
  g->set_uniform(12, 6, Rect{0, 0, 4, 4}, 5, 5);
  for (int i = 0; i < 12; ++i) g->set(i, red_cross(uint8_t(i * 3)));
  const std::string path = ::testing::TempDir() + "cells.txt";
  kv::ui::transcript_open(path);
  kv::ui::transcript_dialog(t[0], h);
  kv::ui::transcript_open("");
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_NE(all.str().find("  290: cells 12 0369cfilorux\n"), std::string::npos) << all.str();
}

}  // namespace

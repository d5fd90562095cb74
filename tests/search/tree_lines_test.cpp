// The drawn trees: corner, tee and bar cells from the entries' levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/tree_lines.h"

namespace {

TEST(TreeLines, CellsFollowTheSiblings) {
  // A         (a further sibling B follows)
  //   A1      (A2 follows)
  //   A2
  //     X     (last of A2)
  // B         (last)
  //   B1
  const std::vector<kv::TreeItem> items = {{0, "A"}, {1, "A1"}, {1, "A2"}, {2, "X"}, {0, "B"}, {1, "B1"}};
  EXPECT_EQ(kv::tree_lines(items, true), (std::vector<std::string>{"|--A", "|  |--A1", "|  ---A2", "|     ---X",
                                                                     "---B", "   ---B1"}));
  const std::vector<std::string> oem = kv::tree_lines(items, false);
  EXPECT_EQ(oem[0], "\xC3\xC4\xC4" "A");
  EXPECT_EQ(oem[1], "\xB3  \xC3\xC4\xC4" "A1");   // a subdirectory of a non-last directory
  EXPECT_EQ(oem[4], "\xC0\xC4\xC4" "B");          // the last one of the top directory
  EXPECT_EQ(oem[5], "   \xC0\xC4\xC4" "B1");
}

TEST(TreeLines, ADeepTreeTakesOnePassPerEntry) {
  // Ten thousand nested directories, then one more top-level entry: the first is not the
  // last, and every deeper one is.
  std::vector<kv::TreeItem> items;
  for (int i = 0; i < 10000; ++i) items.push_back({i, "D"});
  items.push_back({0, "E"});
  const std::vector<std::string> l = kv::tree_lines(items, true);
  EXPECT_EQ(l[0], "|--D");
  EXPECT_EQ(l[2], "|     ---D");
  EXPECT_EQ(l.back(), "---E");
  EXPECT_EQ(l[9999].size(), 3u * 10000 + 1);
}

}  // namespace

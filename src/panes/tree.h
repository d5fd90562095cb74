// The directory tree chooser (TREE): the subdirectories of a pane's directory drawn as a
// tree with the OEM box-drawing characters, and the pane moved to the chosen one.
#pragma once
#include <string>
#include <vector>

#include "panes/pane_model.h"
#include "platform/dialog.h"

namespace kv {

enum : int { kTreeList = 289 };

// The directories-only walk (the file operations register theirs): 0, 2071 memory, 3670
// cancelled, -1 unreadable.
using TreeWalkFn = int (*)(const char* full_dir, std::vector<DirEntry>& out);
void set_tree_walker(TreeWalkFn fn);

// The list lines (OEM bytes): the first is `first_line`, then one per directory record of
// the walk list with its prefixes of three characters per level.
std::vector<std::string> tree_lines(const std::string& first_line, const std::vector<DirEntry>& walk);

// The walk takes the pane's directories in the pane's order (and below them the order the
// drive lists them in): the top-level subtrees of `walk` are put in the order of their
// entries in `p`; one the pane does not list goes last, in the order it came.
void tree_in_pane_order(const Pane& p, std::vector<DirEntry>& walk);

// The path, relative to the walked directory ("A\\B"), of the n-th directory record
// (0-based, closing records not counted); empty when there is none.
std::string tree_relative_path(const std::vector<DirEntry>& walk, int n);

class TreeProc : public ui::DialogProc {
 public:
  TreeProc(std::string caption, std::vector<std::string> lines)
      : caption_(std::move(caption)), lines_(std::move(lines)) {}
  void init(ui::DialogHost& host) override;
  void command(ui::DialogHost& host, int id, int notify) override;

 private:
  std::string caption_;
  std::vector<std::string> lines_;
};

// 9143 / 9189 and the tree button of a pane.
void pane_choose_directory(Pane& p);

}  // namespace kv

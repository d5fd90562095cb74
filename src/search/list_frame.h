// The frame of the list commands (locate, duplicates, catalogue, trees): their report
// window with its view store, the modeless progress window some of them show, and the end.
#pragma once
#include <cstddef>

#include "services/modeless_wait.h"

namespace kv {

// Opens the view store and the report window with `title`; 0, or nonzero after a message
// (nothing is left open then).
int open_list_window(int title);
// Closes the window and frees its store and walk (a list that did not start).
void drop_list_window();

// SHOWGRP2 / EQNAMES2: a bar (449) and Annuler, which cancels the list.
class ListProgress {
 public:
  // 0, or 2012 after showing it.
  int open(const char* dialog);
  void set(size_t done, size_t total);
  // Lets waiting input through; true once the user cancelled.
  bool cancelled();
  void close() { dlg_.close(); }

 private:
  ModelessWait dlg_;
  bool opened_ = false;
  int shown_ = -1;
};

// The end of a list: shown with its commands (the file commands too with `files`), or the
// window closed after a cancel.
void end_list(bool files, bool cancelled);

}  // namespace kv

// The edit control of the tests' screen: a byte buffer with a selection, an undo step and a
// clipboard; typed characters arrive through the editor's input.
#pragma once
#include <string>

#include "platform/ui.h"

namespace kv::headless {

// Positions are byte offsets, and from_ <= to_ <= text_.size() holds after each call here, so
// replace_selection and copy can use them unchecked. The clipboard belongs to this control and
// outlives set_text, which drops the undo step.
class HeadlessEdit : public ui::EditControl {
 public:
  void set_text(const std::string& ansi) override {
    text_ = ansi;
    undo_.clear();
    can_undo_ = false;
    modified_ = false;
    from_ = to_ = 0;
  }
  std::string text() override { return text_; }
  bool modified() override { return modified_; }
  void set_modified(bool on) override { modified_ = on; }
  void set_selection(size_t from, size_t to) override {
    // Out-of-range ends are clamped, and an end before the start gives an empty selection: with 5
    // bytes of text, (2, 9) becomes 2..5 and (3, 1) becomes 3..3.
    from_ = std::min(from, text_.size());
    to_ = std::min(std::max(to, from_), text_.size());
  }
  void selection(size_t* from, size_t* to) override {
    *from = from_;
    *to = to_;
  }
  void replace_selection(const std::string& ansi) override {
    if (read_only_) return;
    // The whole text is saved before the change, so only the latest replacement can be undone.
    undo_ = text_;
    can_undo_ = true;
    text_.replace(from_, to_ - from_, ansi);
    from_ = to_ = from_ + ansi.size();
    modified_ = true;
  }
  void undo() override {
    if (!can_undo_) return;
    // Swapping keeps the undone text in undo_, so a second undo brings it back.
    std::swap(text_, undo_);
    from_ = to_ = std::min(from_, text_.size());
    modified_ = true;
  }
  void cut() override {
    copy();
    replace_selection("");
  }
  void copy() override {
    // An empty selection leaves the clipboard as it was.
    if (to_ > from_) clipboard_ = text_.substr(from_, to_ - from_);
  }
  void paste() override { replace_selection(clipboard_); }
  void set_read_only(bool on) override { read_only_ = on; }
  void set_font(ui::FontKind font) override { font_ = font; }
  void show(bool on, const ui::Rect& where) override {
    shown_ = on;
    where_ = where;
  }
  void focus() override {}

  bool shown() const { return shown_; }
  const ui::Rect& where() const { return where_; }
  bool read_only() const { return read_only_; }
  ui::FontKind font() const { return font_; }
  const std::string& clipboard() const { return clipboard_; }

 private:
  std::string text_, undo_, clipboard_;
  bool can_undo_ = false, modified_ = false, read_only_ = false, shown_ = false;
  size_t from_ = 0, to_ = 0;
  ui::FontKind font_ = ui::FontKind::Fixed;
  ui::Rect where_;
};

}  // namespace kv::headless

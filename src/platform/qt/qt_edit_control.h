// The edit control of the text editor on a QPlainTextEdit over the main window.
#pragma once
#include <QPointer>
#include <functional>
#include <string>

#include "platform/edit_text.h"
#include "platform/ui.h"

class QPlainTextEdit;
class QWidget;

namespace kv::qtb {

class QtEditControl : public ui::EditControl {
 public:
  // `accelerators` takes a command key (virtual-key code, ui::kMod* bits) first; true when
  // it was a command.
  QtEditControl(QWidget* parent, std::function<int()> client_top,
                std::function<bool(int vk, int mods)> accelerators = {});
  ~QtEditControl() override;
  QtEditControl(const QtEditControl&) = delete;
  QtEditControl& operator=(const QtEditControl&) = delete;
  void set_text(const std::string& ansi) override;
  std::string text() override;
  bool modified() override;
  void set_modified(bool on) override;
  void set_selection(size_t from, size_t to) override;
  void selection(size_t* from, size_t* to) override;
  void replace_selection(const std::string& ansi) override;
  void undo() override;
  void cut() override;
  void copy() override;
  void paste() override;
  void set_read_only(bool on) override;
  void set_font(ui::FontKind font) override;
  void show(bool on, const ui::Rect& where) override;
  void focus() override;

 private:
  // Byte offset of the text <-> position in the widget, where a line end is one position.
  int position_of(size_t byte);
  size_t byte_of(int position);
  // The document and its undo history drawn in the code page of `oem`.
  void redraw_history(bool oem);

  QPointer<QPlainTextEdit> edit_;  // its window may go first
  std::function<int()> client_top_;
  std::string original_;     // the bytes while the user changed nothing
  edit::Lines lines_;        // the same cut at its line ends, which edited lines take
  bool oem_ = false;         // the bytes are shown in code page 437
};

}  // namespace kv::qtb

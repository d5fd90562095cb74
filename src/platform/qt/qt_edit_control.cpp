#include "platform/qt/qt_edit_control.h"

#include <algorithm>

#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/edit_text.h"
#include "platform/qt/qt_keys.h"

namespace kv::qtb {
namespace {

QString to_q(const std::string& bytes, bool oem) { return QString::fromStdString(edit::shown_text(bytes, oem)); }

// The box of the editor: what is typed or pasted is shown as the bytes it is saved as, a
// character the font's code page lacks as the '?' it becomes. Command keys go to the
// window's accelerators before the box's own bindings (Ctrl+A is a font there, not "select
// all"); a key they do not name is the box's.
class Box : public QPlainTextEdit {
 public:
  Box(QWidget* parent, const bool* oem, std::function<bool(int, int)> accelerators)
      : QPlainTextEdit(parent), oem_(oem), accelerators_(std::move(accelerators)) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const Qt::KeyboardModifiers m = e->modifiers();
    const int k = e->key();
    const bool command = (m & (Qt::ControlModifier | Qt::AltModifier)) || (k >= Qt::Key_F1 && k <= Qt::Key_F12) ||
                         k == Qt::Key_Escape || ((m & Qt::ShiftModifier) && (k == Qt::Key_Insert || k == Qt::Key_Delete));
    const bool offered = command && accelerators_ && vk_from_qt(k) != 0;
    if (offered && accelerators_(vk_from_qt(k), mods_from_qt(m))) {
      e->accept();
      return;
    }
    const QString t = as_saved(e->text());
    if (t == e->text()) {
      QPlainTextEdit::keyPressEvent(e);
    } else {
      QKeyEvent mapped(e->type(), e->key(), e->modifiers(), t, e->isAutoRepeat(), static_cast<ushort>(e->count()));
      QPlainTextEdit::keyPressEvent(&mapped);
      e->setAccepted(mapped.isAccepted());
    }
    // The window has seen this key already.
    if (offered) e->accept();
  }
  void insertFromMimeData(const QMimeData* source) override {
    if (source && source->hasText()) insertPlainText(as_saved(source->text()));
  }

 private:
  QString as_saved(const QString& s) const {
    QString out;
    // The line breaks of pasted text, of any form, are the box's own.
    QString t = s;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (char32_t u : t.toStdU32String()) {
      const bool control = u < 0x20 || u == 0x2028 || u == 0x2029;  // line breaks, tabs, key codes
      if (!control && edit::byte_for(u, *oem_) < 0) u = edit::shown_char('?', *oem_);
      out += QString::fromUcs4(&u, 1);
    }
    return out;
  }
  const bool* oem_;
  std::function<bool(int, int)> accelerators_;
};

}  // namespace

QtEditControl::QtEditControl(QWidget* parent, std::function<int()> client_top,
                             std::function<bool(int, int)> accelerators)
    : edit_(new Box(parent, &oem_, std::move(accelerators))), client_top_(std::move(client_top)) {
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Both scroll bars stand, as in a window made with them.
  edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_->setObjectName("edit162");
  set_font(ui::FontKind::Fixed);
  edit_->hide();
}

// The box reads the font of this control.
QtEditControl::~QtEditControl() { delete edit_.data(); }

void QtEditControl::set_text(const std::string& bytes) {
  original_ = bytes;
  lines_ = edit::split_lines(bytes);
  edit_->setPlainText(to_q(bytes, oem_));
  edit_->document()->clearUndoRedoStacks();
  edit_->document()->setModified(false);
}

std::string QtEditControl::text() {
  if (!edit_->document()->isModified()) return original_;
  // The raw text keeps no-break spaces (the plain text turns them into blanks); its
  // paragraph separators are line breaks.
  return edit::bytes_of_shown(edit_->document()->toRawText().toStdString(), lines_, oem_);
}

bool QtEditControl::modified() { return edit_->document()->isModified(); }

void QtEditControl::set_modified(bool on) {
  if (!on) {
    original_ = text();
    lines_ = edit::split_lines(original_);
  }
  edit_->document()->setModified(on);
}

int QtEditControl::position_of(size_t byte) { return static_cast<int>(edit::position_of(text(), byte)); }

size_t QtEditControl::byte_of(int position) {
  return edit::byte_at(text(), static_cast<size_t>(std::max(0, position)));
}

void QtEditControl::set_selection(size_t from, size_t to) {
  QTextCursor c = edit_->textCursor();
  c.setPosition(position_of(from));
  c.setPosition(position_of(to), QTextCursor::KeepAnchor);
  edit_->setTextCursor(c);
}

void QtEditControl::selection(size_t* from, size_t* to) {
  const QTextCursor c = edit_->textCursor();
  *from = byte_of(c.selectionStart());
  *to = byte_of(c.selectionEnd());
}

void QtEditControl::replace_selection(const std::string& bytes) {
  if (!edit_->isReadOnly()) edit_->insertPlainText(to_q(bytes, oem_));
}

void QtEditControl::undo() { edit_->undo(); }
void QtEditControl::cut() { edit_->cut(); }
void QtEditControl::copy() { edit_->copy(); }
void QtEditControl::paste() { edit_->paste(); }
void QtEditControl::set_read_only(bool on) { edit_->setReadOnly(on); }

void QtEditControl::set_font(ui::FontKind font) {
  QFont f("DejaVu Sans Mono");
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSize(10);
  edit_->setFont(f);
  // Tab stops every eight characters, as DOS texts are laid out.
  edit_->setTabStopDistance(8 * QFontMetricsF(f).horizontalAdvance(QLatin1Char(' ')));
  const bool oem = font == ui::FontKind::Oem;
  if (oem == oem_) return;
  // The same bytes drawn in the other code page: the box is given their new characters,
  // keeping the modified flag and the selection (the undo history starts again).
  size_t from = 0, to = 0;
  selection(&from, &to);
  const bool was_modified = modified();
  const std::string bytes = text();
  oem_ = oem;
  edit_->setPlainText(to_q(bytes, oem_));
  edit_->document()->clearUndoRedoStacks();
  if (was_modified) {
    // The text the box now holds is the baseline of its line ends.
    lines_ = edit::split_lines(bytes);
    edit_->document()->setModified(true);
  } else {
    edit_->document()->setModified(false);
  }
  QTextCursor c = edit_->textCursor();
  c.setPosition(static_cast<int>(edit::position_of(bytes, from)));
  c.setPosition(static_cast<int>(edit::position_of(bytes, to)), QTextCursor::KeepAnchor);
  edit_->setTextCursor(c);
}

void QtEditControl::show(bool on, const ui::Rect& r) {
  if (!on) {
    edit_->hide();
    return;
  }
  edit_->setGeometry(r.x, r.y + client_top_(), r.w, r.h);
  edit_->show();
  edit_->raise();
  edit_->setFocus();
}

void QtEditControl::focus() { edit_->setFocus(); }

}  // namespace kv::qtb

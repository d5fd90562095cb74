#include "platform/qt/qt_edit_control.h"

#include <algorithm>
#include <vector>

#include <QFont>
#include <QFontMetricsF>
#include <QInputMethodEvent>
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

// A state of the box drawn in the other code page: each character stands for the same byte
// as before (one the old code page lacks for the '?' it is saved as); line breaks stay.
QString redrawn(const QString& shown, bool from_oem, bool to_oem) {
  QString out(shown.size(), Qt::Uninitialized);
  qsizetype n = 0;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const QChar c = shown[i];
    if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
      out[n++] = c;
      continue;
    }
    int b = -1;
    if (c.isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate())
      ++i;  // past the code page's reach, as one '?'
    else
      b = edit::byte_for(c.unicode(), from_oem);
    out[n++] = QChar(static_cast<char16_t>(edit::shown_char(static_cast<unsigned char>(b < 0 ? '?' : b), to_oem)));
  }
  out.truncate(n);
  return out;
}

// The edit that turns one text of the box into another: what lies between their common
// start and end.
struct Change {
  int at = 0, removed = 0;
  QString inserted;
};

Change change_between(const QString& before, const QString& after) {
  const qsizetype limit = std::min(before.size(), after.size());
  qsizetype head = 0;
  while (head < limit && before[head] == after[head]) ++head;
  qsizetype tail = 0;
  while (head + tail < limit && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
  Change c;
  c.at = static_cast<int>(head);
  c.removed = static_cast<int>(before.size() - head - tail);
  c.inserted = after.mid(head, after.size() - head - tail);
  return c;
}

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
    const QString t = typed(e->text());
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
    // A paste and a drop both come here.
    if (source && source->hasText()) insertPlainText(as_saved(source->text()));
  }
  void inputMethodEvent(QInputMethodEvent* e) override {
    const QString t = as_saved(e->commitString());
    if (t == e->commitString()) {
      QPlainTextEdit::inputMethodEvent(e);
      return;
    }
    // The text being composed is shown apart from the document; what is committed enters
    // it as the bytes it is saved as.
    QInputMethodEvent mapped(e->preeditString(), e->attributes());
    mapped.setCommitString(t, e->replacementStart(), e->replacementLength());
    QPlainTextEdit::inputMethodEvent(&mapped);
    e->setAccepted(mapped.isAccepted());
  }

 private:
  // Text entering the box as the characters of the bytes it is saved as: one the font's code
  // page lacks becomes '?', line breaks of any form are the box's own.
  QString as_saved(const QString& s) const {
    QString t = s;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QChar::LineSeparator, QLatin1Char('\n')).replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QString out;
    out.reserve(t.size());
    for (char32_t u : t.toStdU32String()) {
      if (u != U'\n' && edit::byte_for(u, *oem_) < 0) u = edit::shown_char('?', *oem_);
      out += QString::fromUcs4(&u, 1);
    }
    return out;
  }
  // The text of a key the box inserts: the box types a key whose text starts with a printable
  // character, a format or private-use one; other keys (Enter, Backspace, a control
  // character) keep their text, which the box's own bindings read or drop.
  QString typed(const QString& s) const {
    if (s.isEmpty()) return s;
    const QChar c = s.front();
    const bool inserted = c.isPrint() || c.category() == QChar::Other_Format ||
                          c.category() == QChar::Other_PrivateUse || c.isHighSurrogate();
    return inserted ? as_saved(s) : s;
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
  // The same bytes drawn in the other code page, keeping the modified flag, the selection
  // and the undo history.
  size_t from = 0, to = 0;
  selection(&from, &to);
  const bool was_modified = modified();
  const std::string bytes = text();
  redraw_history(oem);
  if (was_modified) {
    // The text the box now holds is the baseline of its line ends.
    lines_ = edit::split_lines(bytes);
    if (!modified()) edit_->document()->setModified(true);
  } else if (modified()) {
    edit_->document()->setModified(false);
  }
  QTextCursor c = edit_->textCursor();
  c.setPosition(static_cast<int>(edit::position_of(bytes, from)));
  c.setPosition(static_cast<int>(edit::position_of(bytes, to)), QTextCursor::KeepAnchor);
  edit_->setTextCursor(c);
}

// The document's undo steps hold the characters of the code page they were made in, and Qt
// has no way to change them in place. So every state of the history is read (redo to the
// newest, then undo to the oldest), drawn in the new code page, and the history is made
// again: the oldest state as the text, each later one as one edit block of what changed.
// Then the steps that were ahead of the current state are undone again, to be redone.
void QtEditControl::redraw_history(bool oem) {
  QTextDocument* doc = edit_->document();
  // (The document counts its undo commands, not the steps undo takes: the steps are counted
  // here.)
  size_t ahead = 0;
  for (; doc->isRedoAvailable(); ++ahead) doc->redo();
  // From the newest state back: steps[k] leads to the state before it, clean[k] is true for
  // the state the modified flag is clear in.
  std::vector<Change> steps;
  std::vector<char> clean;
  QString later = redrawn(doc->toRawText(), oem_, oem);
  clean.push_back(!doc->isModified());
  while (doc->isUndoAvailable()) {
    doc->undo();
    QString now = redrawn(doc->toRawText(), oem_, oem);
    steps.push_back(change_between(now, later));
    clean.push_back(!doc->isModified());
    later = std::move(now);
  }
  oem_ = oem;
  edit_->setPlainText(later);
  doc = edit_->document();
  doc->clearUndoRedoStacks();
  // A flag set with no clean state in the history stays set when all is undone.
  doc->setModified(!clean.back());
  const size_t current = steps.size() - ahead;
  size_t made = 0, made_to_current = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (i == current) made_to_current = made;
    const Change& s = steps[steps.size() - 1 - i];
    if (s.removed > 0 || !s.inserted.isEmpty()) {
      QTextCursor c(doc);
      c.beginEditBlock();
      c.setPosition(s.at);
      c.setPosition(s.at + s.removed, QTextCursor::KeepAnchor);
      c.insertText(s.inserted);
      c.endEditBlock();
      ++made;
    }
    if (clean[steps.size() - 1 - i]) doc->setModified(false);
  }
  if (current == steps.size()) made_to_current = made;
  for (; made > made_to_current; --made) doc->undo();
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

#include "platform/qt/qt_edit_control.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/codepage.h"

namespace kv::qtb {
namespace {

// The five bytes 1252 leaves undefined stand for themselves (U+0081 ...), so that they come
// back as they went in.
QString to_q(const std::string& ansi) {
  QString s;
  s.reserve(static_cast<int>(ansi.size()));
  for (size_t i = 0; i < ansi.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(ansi[i]);
    if (c == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n') continue;  // one line break
    const char32_t u = cp::ansi_to_unicode(c);
    s += u == 0xFFFD ? QChar(c) : QChar(static_cast<char16_t>(u));
  }
  return s;
}

std::string from_q(const QString& s, bool crlf) {
  std::string out;
  out.reserve(static_cast<size_t>(s.size()));
  for (QChar ch : s) {
    const char32_t u = ch.unicode() == 0x2029 ? U'\n' : ch.unicode();
    if (u == U'\n' && crlf) out += '\r';
    if (u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D) {
      out += static_cast<char>(u);
      continue;
    }
    const int a = cp::unicode_to_ansi(u);
    out += a < 0 ? '?' : static_cast<char>(a);
  }
  return out;
}

}  // namespace

QtEditControl::QtEditControl(QWidget* parent, std::function<int()> client_top)
    : edit_(new QPlainTextEdit(parent)), client_top_(std::move(client_top)) {
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit_->setObjectName("edit162");
  set_font(ui::FontKind::Fixed);
  edit_->hide();
}

void QtEditControl::set_text(const std::string& ansi) {
  original_ = ansi;
  // Lines typed into a text without line breaks (a new text) end in CR LF, as DOS texts do;
  // a text of LF lines keeps LF.
  crlf_ = ansi.find('\n') == std::string::npos || ansi.find("\r\n") != std::string::npos;
  edit_->setPlainText(to_q(ansi));
  edit_->document()->clearUndoRedoStacks();
  edit_->document()->setModified(false);
}

std::string QtEditControl::text() {
  if (!edit_->document()->isModified()) return original_;
  return from_q(edit_->toPlainText(), crlf_);
}

bool QtEditControl::modified() { return edit_->document()->isModified(); }

void QtEditControl::set_modified(bool on) {
  if (!on) original_ = text();
  edit_->document()->setModified(on);
}

int QtEditControl::position_of(size_t byte) {
  if (!crlf_) return static_cast<int>(byte);
  const std::string t = text();
  int pos = 0;
  for (size_t i = 0; i < byte && i < t.size(); ++i)
    if (!(t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) ++pos;
  return pos;
}

size_t QtEditControl::byte_of(int position) {
  if (!crlf_) return static_cast<size_t>(position);
  const std::string t = text();
  size_t i = 0;
  for (int pos = 0; i < t.size() && pos < position; ++i)
    if (!(t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) ++pos;
  return i;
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

void QtEditControl::replace_selection(const std::string& ansi) {
  if (!edit_->isReadOnly()) edit_->insertPlainText(to_q(ansi));
}

void QtEditControl::undo() { edit_->undo(); }
void QtEditControl::cut() { edit_->cut(); }
void QtEditControl::copy() { edit_->copy(); }
void QtEditControl::paste() { edit_->paste(); }
void QtEditControl::set_read_only(bool on) { edit_->setReadOnly(on); }

void QtEditControl::set_font(ui::FontKind font) {
  // Both fixed fonts are DejaVu Sans Mono; the OEM one shows the text as code page 437
  // would draw it only in views, an edit control keeps ANSI characters.
  QFont f("DejaVu Sans Mono");
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSize(font == ui::FontKind::Oem ? 9 : 10);
  edit_->setFont(f);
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

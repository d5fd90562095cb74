// The text editor's edit box on a real QPlainTextEdit: keys go in as Qt events, the bytes
// that come back are written to a file and compared with cmp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/edit_text.h"
#include "platform/keys.h"
#include "platform/qt/qt_edit_control.h"
#include "qt_test_app.h"
#include "support/oracle.h"

namespace {

class QtEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    qttest::app();
    window = std::make_unique<QWidget>();
    window->resize(600, 400);
    control = std::make_unique<kv::qtb::QtEditControl>(window.get(), [] { return 0; });
    box = window->findChild<QPlainTextEdit*>("edit162");
    ASSERT_NE(box, nullptr);
    window->show();
    control->show(true, {0, 0, 600, 400});
  }
  void key(int k, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(box, &release);
  }
  void caret(size_t byte) { control->set_selection(byte, byte); }
  // The control's bytes against `expected`, both written out and compared by cmp.
  ::testing::AssertionResult comes_back(const std::string& expected) {
    const std::string got = control->text();
    kvtest::write_file(dir / "got", got);
    kvtest::write_file(dir / "expected", expected);
    std::string out;
    if (kvtest::run("cmp '" + (dir / "got") + "' '" + (dir / "expected") + "' 2>&1", &out) == 0)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << out;
  }
  QString shown() { return box->document()->toRawText(); }
  // What the box shows for `bytes` under the font of `oem`.
  static QString shown_for(const std::string& bytes, bool oem) {
    return QString::fromStdString(kv::edit::shown_text(bytes, oem)).replace('\n', QChar::ParagraphSeparator);
  }

  kvtest::TempDir dir;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<kv::qtb::QtEditControl> control;
  QPlainTextEdit* box = nullptr;
};

std::string all_bytes_but_line_ends() {
  std::string s;
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != '\n') s += static_cast<char>(b);
  return s;
}

TEST_F(QtEdit, BytesComeBackUnderBothFontsAndAfterSwitching) {
  const std::string bytes = all_bytes_but_line_ends() + "\r\n\xC9\xCD\xBB\n\xC8\xCD\xBC\rfin\r\n";
  control->set_text(bytes);
  EXPECT_TRUE(comes_back(bytes));
  control->set_font(kv::ui::FontKind::Oem);
  EXPECT_FALSE(control->modified());
  EXPECT_TRUE(comes_back(bytes));
  // The OEM font draws the box bytes as the frame they are, the ANSI font as 1252 letters.
  EXPECT_TRUE(shown().contains(QString::fromUtf8("\n╔═╗").replace('\n', QChar::ParagraphSeparator)));
  EXPECT_TRUE(shown().contains(QString::fromUtf8("╚═╝")));
  control->set_font(kv::ui::FontKind::Fixed);
  EXPECT_TRUE(comes_back(bytes));
  EXPECT_TRUE(shown().contains(QString::fromUtf8("ÉÍ»")));
  EXPECT_TRUE(shown().contains(QString::fromUtf8("€")));
  // An edit, then the typed character removed again: the same bytes.
  caret(3);
  key(Qt::Key_X, "x");
  key(Qt::Key_Backspace);
  EXPECT_TRUE(control->modified());
  EXPECT_TRUE(comes_back(bytes));
}

TEST_F(QtEdit, AnEditKeepsTheLineEndsAndBytesOfTheOtherLines) {
  std::string high;
  for (int b = 0x80; b < 0xA1; ++b) high += static_cast<char>(b);  // 0x81 0x8D 0x8F 0x90 0x9D 0xA0 too
  const std::string before = "un\r\n" + high + "\ntrois\rquatre\r\ncinq";
  for (bool oem : {false, true}) {
    SCOPED_TRACE(oem ? "OEM" : "ANSI");
    control->set_text(before);
    control->set_font(oem ? kv::ui::FontKind::Oem : kv::ui::FontKind::Fixed);
    // "e acute" typed at the start of "trois": 0xE9 in 1252, 0x82 in 437.
    caret(4 + high.size() + 1);
    key(Qt::Key_Eacute, QString::fromUtf8("é"));
    const std::string e = oem ? "\x82" : "\xE9";
    EXPECT_TRUE(comes_back("un\r\n" + high + "\n" + e + "trois\rquatre\r\ncinq"));
    // A break typed inside the LF line cuts it into two LF lines.
    caret(4 + 3);
    key(Qt::Key_Return, "\r");
    EXPECT_TRUE(comes_back("un\r\n" + high.substr(0, 3) + "\n" + high.substr(3) + "\n" + e + "trois\rquatre\r\ncinq"));
    // The font changed in the middle of an edit keeps the edit.
    control->set_font(oem ? kv::ui::FontKind::Fixed : kv::ui::FontKind::Oem);
    EXPECT_TRUE(control->modified());
    EXPECT_TRUE(comes_back("un\r\n" + high.substr(0, 3) + "\n" + high.substr(3) + "\n" + e + "trois\rquatre\r\ncinq"));
    control->set_font(oem ? kv::ui::FontKind::Oem : kv::ui::FontKind::Fixed);
    // Saved: the saved text is what later edits keep the ends of. Backspace at the start
    // of "quatre" joins it to the CR line before it; the line keeps the CR LF after it.
    control->set_modified(false);
    const std::string saved = control->text();
    const size_t q = saved.find("quatre");
    caret(q);
    key(Qt::Key_Backspace);
    EXPECT_TRUE(comes_back(saved.substr(0, q - 1) + "quatre\r\ncinq"));
  }
}

// A character the code page lacks is shown as the '?' it is saved as; one undo takes the
// typing and the replacement back.
TEST_F(QtEdit, ACharacterTheCodePageLacksShowsAsItIsSaved) {
  const struct {
    kv::ui::FontKind font;
    const char* typed;
  } cases[] = {{kv::ui::FontKind::Oem, "€"}, {kv::ui::FontKind::Fixed, "╔"}, {kv::ui::FontKind::Fixed, "😀"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.typed);
    control->set_text("ab\ncd");
    control->set_font(k.font);
    caret(1);
    key(Qt::Key_unknown, QString::fromUtf8(k.typed));
    QApplication::processEvents();
    EXPECT_EQ(shown(), QString("a?b") + QChar::ParagraphSeparator + "cd");
    EXPECT_TRUE(comes_back("a?b\ncd"));
    box->undo();
    EXPECT_FALSE(control->modified());
    EXPECT_TRUE(comes_back("ab\ncd"));
  }
  // Pasted text the same way.
  QApplication::clipboard()->setText(QString::fromUtf8("╔€\n"));
  control->set_text("ab\ncd");
  control->set_font(kv::ui::FontKind::Oem);
  caret(1);
  control->paste();
  EXPECT_EQ(shown(), QString::fromUtf8("a╔?") + QChar::ParagraphSeparator + "b" + QChar::ParagraphSeparator + "cd");
  EXPECT_TRUE(comes_back("a\xC9?\nb\ncd"));
}

// Text comes in by a key, an input method's commit, a paste or a drop: each way it is held
// as the bytes it is saved as at once, and one undo takes it back.
TEST_F(QtEdit, TextEnteredAnyWayIsHeldAsTheBytesItIsSavedAs) {
  enum Way { Key, InputMethod, Paste, Drop };
  const struct {
    Way way;
    const char* name;
  } ways[] = {{Key, "key"}, {InputMethod, "input method"}, {Paste, "paste"}, {Drop, "drop"}};
  const QString text = QString::fromUtf8("€ 中 é");
  const std::string before = "ab\r\ncd";
  for (const auto& w : ways) {
    for (bool oem : {false, true}) {
      SCOPED_TRACE(std::string(w.name) + (oem ? " OEM" : " ANSI"));
      control->set_text(before);
      control->set_font(oem ? kv::ui::FontKind::Oem : kv::ui::FontKind::Fixed);
      caret(1);
      switch (w.way) {
        case Key: key(Qt::Key_unknown, text); break;
        case InputMethod: {
          QInputMethodEvent composing(QString::fromUtf8("中"), {});
          QApplication::sendEvent(box, &composing);
          QInputMethodEvent commit;
          commit.setCommitString(text);
          QApplication::sendEvent(box, &commit);
          break;
        }
        case Paste:
          QApplication::clipboard()->setText(text);
          control->paste();
          break;
        case Drop: {
          QTextCursor at(box->document());
          at.setPosition(1);
          const QRect r = box->cursorRect(at);
          QMimeData mime;
          mime.setText(text);
          const QPointF where(r.left() + 1, r.center().y());
          QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
          QApplication::sendEvent(box->viewport(), &enter);
          QDropEvent drop(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
          drop.setDropAction(Qt::CopyAction);
          QApplication::sendEvent(box->viewport(), &drop);
          break;
        }
      }
      QApplication::processEvents();
      const std::string expected = oem ? "a? ? \x82" "b\r\ncd" : "a\x80 ? \xE9" "b\r\ncd";
      EXPECT_EQ(shown(), shown_for(expected, oem));
      EXPECT_TRUE(comes_back(expected));
      box->undo();
      EXPECT_FALSE(control->modified());
      EXPECT_TRUE(comes_back(before));
      EXPECT_EQ(shown(), shown_for(before, oem));
    }
  }
}

// Pasted control characters and line breaks of every form: a control character the OEM font
// draws as a symbol is no byte of its own there.
TEST_F(QtEdit, PastedControlCharactersAndBreaksAreHeldAsSaved) {
  QApplication::clipboard()->setText(QString::fromUtf8("\x01\t\u2028x\u2029y\r\n"));
  for (bool oem : {false, true}) {
    SCOPED_TRACE(oem ? "OEM" : "ANSI");
    control->set_text("ab");
    control->set_font(oem ? kv::ui::FontKind::Oem : kv::ui::FontKind::Fixed);
    caret(1);
    control->paste();
    const std::string expected = std::string(oem ? "a?" : "a\x01") + "\t\r\nx\r\ny\r\nb";
    EXPECT_EQ(shown(), shown_for(expected, oem));
    EXPECT_TRUE(comes_back(expected));
  }
}

// A change of font keeps the undo history: the steps undo and redo under the other font to
// the same bytes, the last undo to the file as it was given, unmodified again.
TEST_F(QtEdit, AFontSwitchKeepsTheUndoHistory) {
  // 0x82 and 0xE9 are letters in both code pages, different ones.
  const std::string original = "un \x82t\xE9\r\ndeux\ntrois";
  for (bool oem : {false, true}) {
    SCOPED_TRACE(oem ? "from OEM" : "from ANSI");
    const kv::ui::FontKind first = oem ? kv::ui::FontKind::Oem : kv::ui::FontKind::Fixed;
    const kv::ui::FontKind other = oem ? kv::ui::FontKind::Fixed : kv::ui::FontKind::Oem;
    control->set_text(original);
    control->set_font(first);
    // Three steps: a letter typed, a line break typed elsewhere, a selection replaced.
    std::vector<std::string> states = {original};
    caret(0);
    key(Qt::Key_Eacute, QString::fromUtf8("é"));
    states.push_back(control->text());
    caret(states.back().find("deux") + 2);
    key(Qt::Key_Return, "\r");
    states.push_back(control->text());
    const size_t t = states.back().find("trois");
    control->set_selection(t, t + 3);
    key(Qt::Key_Z, "z");
    states.push_back(control->text());
    ASSERT_EQ(states[3].substr(0, 4), std::string(oem ? "\x82" : "\xE9") + "un ");
    ASSERT_NE(states[3].find("\nux\nzis"), std::string::npos);
    // One undone before the switch stays to be redone after it.
    box->undo();
    EXPECT_TRUE(comes_back(states[2]));
    control->set_font(other);
    EXPECT_TRUE(control->modified());
    EXPECT_TRUE(comes_back(states[2]));
    EXPECT_EQ(shown(), shown_for(states[2], !oem));
    box->redo();
    EXPECT_TRUE(comes_back(states[3]));
    for (int i = 2; i >= 0; --i) {
      box->undo();
      EXPECT_TRUE(comes_back(states[static_cast<size_t>(i)])) << "undone to state " << i;
    }
    EXPECT_FALSE(control->modified());
    EXPECT_FALSE(box->document()->isUndoAvailable());
    EXPECT_EQ(shown(), shown_for(original, !oem));
    // Back to the first font: the same bytes, and the steps can be redone there.
    control->set_font(first);
    EXPECT_FALSE(control->modified());
    EXPECT_TRUE(comes_back(original));
    box->redo();
    EXPECT_TRUE(control->modified());
    EXPECT_TRUE(comes_back(states[1]));
  }
}

// A save in the middle of the history: the state saved is the unmodified one after a switch
// too, whichever way the history is walked to it.
TEST_F(QtEdit, TheSavedStateStaysUnmodifiedAcrossAFontSwitch) {
  control->set_text("abc\r\ndef");
  caret(1);
  key(Qt::Key_X, "x");
  control->set_modified(false);
  const std::string saved = control->text();
  ASSERT_EQ(saved, "axbc\r\ndef");
  caret(7);
  key(Qt::Key_Y, "y");
  control->set_font(kv::ui::FontKind::Oem);
  EXPECT_TRUE(control->modified());
  box->undo();
  EXPECT_FALSE(control->modified());
  EXPECT_TRUE(comes_back(saved));
  box->undo();
  EXPECT_TRUE(control->modified());
  EXPECT_TRUE(comes_back("abc\r\ndef"));
  control->set_font(kv::ui::FontKind::Fixed);
  EXPECT_TRUE(control->modified());
  box->redo();
  EXPECT_FALSE(control->modified());
  EXPECT_TRUE(comes_back(saved));
  // A flag set by hand with no edit has no unmodified state to undo to.
  control->set_text("abc");
  control->set_modified(true);
  caret(0);
  key(Qt::Key_X, "x");
  control->set_font(kv::ui::FontKind::Oem);
  box->undo();
  EXPECT_TRUE(control->modified());
  EXPECT_TRUE(comes_back("abc"));
}

// Command keys reach the window's accelerators before the box's own bindings; keys the
// accelerators do not name stay the box's, typing never leaves it.
TEST_F(QtEdit, CommandKeysGoToTheAcceleratorsFirst) {
  std::vector<std::pair<int, int>> offered;
  control.reset();
  control = std::make_unique<kv::qtb::QtEditControl>(window.get(), [] { return 0; }, [&](int vk, int mods) {
    offered.emplace_back(vk, mods);
    return vk == 'A' && mods == kv::ui::kModCtrl;  // the ANSI font in the editor's table
  });
  box = window->findChild<QPlainTextEdit*>("edit162");
  ASSERT_NE(box, nullptr);
  control->show(true, {0, 0, 600, 400});
  control->set_text("un deux");
  caret(0);
  key(Qt::Key_A, "\x01", Qt::ControlModifier);
  EXPECT_FALSE(box->textCursor().hasSelection());  // not "select all"
  key(Qt::Key_Right, QString(), Qt::ControlModifier);  // not a command: a word on
  EXPECT_EQ(box->textCursor().position(), 3);
  key(Qt::Key_F7);
  key(Qt::Key_A, "a");
  EXPECT_TRUE(comes_back("un adeux"));
  const std::vector<std::pair<int, int>> expected = {
      {'A', kv::ui::kModCtrl}, {kv::vk::kRight, kv::ui::kModCtrl}, {kv::vk::kF1 + 6, 0}};
  EXPECT_EQ(offered, expected);
}

TEST_F(QtEdit, SelectionsAreByteOffsetsAcrossLineEndsOfEachForm) {
  const std::string t = "ab\r\ncd\nef\rgh";
  control->set_text(t);
  control->set_selection(4, 9);  // "cd\nef"
  EXPECT_EQ(box->textCursor().selectedText(), QString("cd") + QChar::ParagraphSeparator + "ef");
  size_t from = 0, to = 0;
  control->selection(&from, &to);
  EXPECT_EQ(from, 4u);
  EXPECT_EQ(to, 9u);
  control->set_selection(0, t.size());
  control->selection(&from, &to);
  EXPECT_EQ(to, t.size());
  // Pasted bytes are drawn in the font's code page.
  control->set_font(kv::ui::FontKind::Oem);
  control->set_selection(0, 0);
  control->replace_selection("\xDA\xC4\xBF");
  EXPECT_TRUE(shown().startsWith(QString::fromUtf8("┌─┐ab")));
  EXPECT_TRUE(comes_back("\xDA\xC4\xBF" + t));
}

}  // namespace

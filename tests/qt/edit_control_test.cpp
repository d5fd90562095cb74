// The text editor's edit box on a real QPlainTextEdit: keys go in as Qt events, the bytes
// that come back are written to a file and compared with cmp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWidget>
#include <memory>
#include <vector>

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

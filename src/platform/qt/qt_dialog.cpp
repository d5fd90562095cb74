/*
 * Builds a Qt dialog from a template and connects it to a dialog procedure that knows its controls
 * by id only. Widget signals pass through command and scroll to the procedure, which reads and
 * changes the controls through the host; most host methods find the widget with bound and cast it
 * to the kinds they support. Two flags guard the way to the procedure: quiet_, raised while the
 * host makes changes that would signal back, and ended_, set once a result is given. Text is kept
 * as bytes on the procedure's side and converted to QString and back at this border.
 */
#include "platform/qt/qt_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/codepage.h"
#include "platform/qt/qt_cell_grid.h"
#include "platform/qt/qt_picture_window.h"
#include "platform/qt/qt_progress.h"
#include "platform/qt/qt_scroll_bar.h"
#include "platform/ui.h"

namespace kv::qtb {

// QString::fromStdString expects UTF-8, so the ANSI bytes are converted first.
QString qs(const std::string& a) { return QString::fromStdString(cp::ansi_to_utf8(a)); }
std::string ansi(const QString& s) { return cp::utf8_to_ansi(s.toStdString()); }
QString shown(const std::string& a) { return QString::fromStdString(cp::ansi_to_shown_utf8(a)); }

namespace {

// Controls in the fixed fonts show data: an '&' is a plain character there, and the texts of
// a control in the OEM font are OEM bytes.
bool oem_list(QWidget* w) { return w && w->property("kv_oem").toBool(); }
// The constructor sets both properties on controls with a fixed font. On other widgets the
// property is absent and reads as false.
bool fixed_text(QWidget* w) { return w && w->property("kv_fixed").toBool(); }
QString item_text(QWidget* w, const std::string& a) {
  return oem_list(w) ? QString::fromStdString(cp::oem_to_utf8(a, true)) : qs(a);
}
// The reverse of item_text. The OEM way goes by whole code points, so a character outside the code
// page becomes one '?' even where UTF-16 needs two units for it.
std::string item_bytes(QWidget* w, const QString& s) {
  if (!oem_list(w)) return ansi(s);
  std::string out;
  for (char32_t u : s.toStdU32String()) {
    int b = cp::unicode_to_oem(u);
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

// Static texts show '&' as the underline of the next letter; a label shows it plain.
QString label_text(const std::string& a) {
  // A doubled '&' becomes one and a single one is dropped, also at the end: "Save && &Exit" gives
  // "Save & Exit".
  QString s = qs(a), r;
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') { r += '&'; ++i; }
      continue;
    }
    r += s[i];
  }
  return r;
}

}  // namespace

// Creates the widgets in template order, and connects their signals with the id captured by value.
QtDialog::QtDialog(const ui::DialogTemplate& tpl, ui::DialogProc& proc, QWidget* parent)
    : QDialog(parent), tpl_(tpl), proc_(proc), host_(*this) {
  setWindowTitle(qs(tpl.caption));
  setObjectName(QString::fromStdString(tpl.name));
  QFontMetrics fm(font());
  // Dialog units as Windows measures them: a quarter of the mean width of the 52 letters.
  const double ux = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0 / 4.0;
  // Eight vertical units make one font height. If the 52 letters take 364 pixels, ux is 364 / 52 /
  // 4 = 1.75, and px turns 10 units into 17.5 + 0.5 = 18 pixels.
  const double uy = fm.height() / 8.0;
  auto px = [&](int v, double u) { return static_cast<int>(v * u + 0.5); };
  setFixedSize(px(tpl.w, ux), px(tpl.h, uy));

  std::map<int, QButtonGroup*> radios;  // by the template's radio group
  for (const auto& c : tpl.controls) {
    QWidget* w = nullptr;
    const int id = c.id;
    switch (c.kind) {
      case ui::ControlKind::Text: {
        auto* l = new QLabel(label_text(c.text), this);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment((c.align == 1 ? Qt::AlignHCenter : c.align == 2 ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignTop);
        // One line of text is 8 units high, so only a label higher than 12 has room for a second
        // line and may wrap.
        l->setWordWrap(c.h > 12);
        if (c.fixed_font) {
          // Rows of cells that line up: the system fixed font, named.
          QFont f("DejaVu Sans Mono", 9);
          f.setStyleHint(QFont::TypeWriter);
          l->setFont(f);
        }
        w = l;
        break;
      }
      case ui::ControlKind::Edit: {
        auto* e = new QLineEdit(qs(c.text), this);
        // Without a positive limit QLineEdit keeps its own maximum.
        if (c.limit > 0) e->setMaxLength(c.limit);
        if (c.password) e->setEchoMode(QLineEdit::Password);
        // textEdited comes from the user's typing only, so set_text on a line edit needs no quiet_
        // to avoid a changed command.
        connect(e, &QLineEdit::textEdited, this, [this, id] { command(id, ui::kNotifyChanged); });
        w = e;
        break;
      }
      case ui::ControlKind::MultiEdit: {
        auto* e = new QPlainTextEdit(qs(c.text), this);
        connect(e, &QPlainTextEdit::textChanged, this, [this, id] { command(id, ui::kNotifyChanged); });
        w = e;
        break;
      }
      case ui::ControlKind::Button: {
        auto* b = new QPushButton(qs(c.text), this);
        b->setDefault(c.is_default);
        // Qt gives push buttons in a dialog autoDefault, by which the focused one takes over as
        // default. Turned off, the default stays where the template or set_default_button put it.
        b->setAutoDefault(false);
        if (c.is_default) default_ = id;
        connect(b, &QPushButton::clicked, this, [this, id] { command(id, ui::kNotifyClicked); });
        w = b;
        break;
      }
      case ui::ControlKind::Check: {
        auto* b = new QCheckBox(qs(c.text), this);
        // clicked is not emitted by setChecked, so set_check does not come back to the procedure
        // as a command. The same holds for the radio buttons below.
        connect(b, &QCheckBox::clicked, this, [this, id] { command(id, ui::kNotifyClicked); });
        w = b;
        break;
      }
      case ui::ControlKind::Radio: {
        // A reference into the map: the first button of a group creates the QButtonGroup and later
        // ones find it. Without these groups Qt would treat all radio buttons of one parent as a
        // single exclusive set.
        QButtonGroup*& group = radios[tpl.radio_group(id)];
        if (!group) {
          group = new QButtonGroup(this);
          group->setExclusive(true);
        }
        auto* b = new QRadioButton(qs(c.text), this);
        group->addButton(b);
        connect(b, &QRadioButton::clicked, this, [this, id] { command(id, ui::kNotifyClicked); });
        w = b;
        break;
      }
      case ui::ControlKind::List: {
        auto* l = new QListWidget(this);
        if (c.multi_select) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setSortingEnabled(c.sorted);
        // This signal also comes when code changes the current row, so host methods that fill or
        // select in a list run with quiet_ set. The combo box's index signal needs the same care.
        connect(l, &QListWidget::currentRowChanged, this, [this, id] { command(id, ui::kNotifySelChange); });
        connect(l, &QListWidget::itemDoubleClicked, this, [this, id] { command(id, ui::kNotifyDblClick); });
        w = l;
        break;
      }
      case ui::ControlKind::Combo: {
        auto* b = new QComboBox(this);
        connect(b, &QComboBox::currentIndexChanged, this, [this, id] { command(id, ui::kNotifySelChange); });
        w = b;
        break;
      }
      case ui::ControlKind::Group: {
        auto* g = new QGroupBox(label_text(c.text), this);
        w = g;
        break;
      }
      case ui::ControlKind::Progress:
        w = new ProgressBar(this);
        break;
      case ui::ControlKind::Frame: {
        auto* f = new QFrame(this);
        f->setFrameShape(QFrame::Box);
        w = f;
        break;
      }
      case ui::ControlKind::HScroll:
      case ui::ControlKind::VScroll: {
        auto* b = new ScrollBar(c.kind == ui::ControlKind::HScroll ? Qt::Horizontal : Qt::Vertical, this);
        b->setRange(c.range_min, c.range_max);
        b->setValue(c.range_min);
        b->on_action = [this, id](ui::ScrollAction a, int thumb) { scroll(id, a, thumb); };
        w = b;
        break;
      }
      case ui::ControlKind::Grid: {
        auto* g = new CellGridWidget(this);
        g->on_click = [this, id](int cell, int buttons) {
          // Grid clicks do not pass through command, so the same two flags are tested here.
          if (!ended_ && !quiet_) proc_.grid_click(host_, id, cell, buttons);
        };
        w = g;
        break;
      }
      case ui::ControlKind::Picture:
        w = new PictureWidget(c.text, this);
        break;
    }
    if (c.fixed_font) {
      // The system fixed font, named: never whatever "monospace" resolves to.
      QFont f("DejaVu Sans Mono", 9);
      f.setStyleHint(QFont::TypeWriter);
      w->setFont(f);
      w->setProperty("kv_fixed", true);
      w->setProperty("kv_oem", c.oem);
      // The label was created with '&' removed and its text read as ANSI. It is set again from the
      // template's bytes, after the properties above, because item_text reads them to choose the
      // code page.
      if (auto* l = qobject_cast<QLabel*>(w)) l->setText(item_text(l, c.text));
    }
    // Must come before the grid's set_size below, which takes the widget's size in pixels.
    w->setGeometry(px(c.x, ux), px(c.y, uy), px(c.w, ux), px(c.h, uy));
    // The procedure lays its cells out in init, before the area is first shown.
    if (auto* g = dynamic_cast<CellGridWidget*>(w)) g->grid().set_size(w->width(), w->height());
    w->setEnabled(!c.disabled);
    if (c.hidden) w->hide();
    // Later siblings lie on top in Qt, so a group box listed after its controls would cover them
    // and take their clicks.
    if (c.kind == ui::ControlKind::Group) w->lower();
    if (!c.tabstop) w->setFocusPolicy(Qt::NoFocus);
    // A control with id -1 is not entered in controls_ and so cannot be reached through the host.
    // If an id occurs twice, the later control replaces the earlier one in the map.
    if (id != -1) {
      w->setObjectName(QString::number(id));
      controls_[id] = w;
    }
  }
}

QtDialog::~QtDialog() = default;

// Updates default_, which keyPressEvent uses for Return, together with the buttons' own flags, so
// that the marked button and the one Return presses stay the same.
void QtDialog::set_default_button(int id) {
  default_ = id;
  for (const auto& c : tpl_.controls)
    if (c.kind == ui::ControlKind::Button)
      if (auto* b = qobject_cast<QPushButton*>(control(c.id))) b->setDefault(c.id == id);
}

QWidget* QtDialog::control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// Like control, but an id missing from the template is reported as a binding error. It can still
// return nullptr, so callers test the result or pass it to a cast that accepts null.
QWidget* QtDialog::bound(int id) const {
  QWidget* w = control(id);
  if (!w)
    ui::binding_error(tpl_.name + ": the procedure asks for control " + std::to_string(id) +
                      ", which the template lacks");
  return w;
}

// ended_ is set first so that signals sent while the dialog closes no longer reach the procedure.
// Qt only learns 0 for a negative result and 1 for others (-1 gives 0; 0 and 7 give 1); the exact
// value stays in result_. While quiet_ is set, the result is recorded but done is not called.
void QtDialog::finish(int result) {
  ended_ = true;
  result_ = result;
  if (!quiet_) done(result < 0 ? 0 : 1);
}

void QtDialog::command(int id, int notify) {
  if (ended_ || quiet_) return;
  // Recorded before the call, so pressed_ already holds this id while the procedure handles the
  // click. Clicks dropped by the test above leave it unchanged.
  if (notify == ui::kNotifyClicked) pressed_ = id;
  proc_.command(host_, id, notify);
}

void QtDialog::scroll(int id, ui::ScrollAction action, int thumb) {
  if (ended_ || quiet_) return;
  proc_.scroll(host_, id, action, thumb);
}

void QtDialog::reject() {
  // Esc and the close box are the cancel command.
  if (ended_) { QDialog::reject(); return; }
  // Id 2 is the Windows number for Cancel. The dialog is not closed here: it stays open unless the
  // procedure answers by ending it. After the end, the branch above lets Qt's own reject run.
  command(2, ui::kNotifyClicked);
}

void QtDialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) { reject(); return; }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // A default button that is disabled or missing still uses up the key, so nothing else reacts
    // to Return. With default_ at 0 the key goes on to QDialog.
    if (default_) {
      if (auto* w = control(default_); w && w->isEnabled()) command(default_, ui::kNotifyClicked);
      return;
    }
  }
  QDialog::keyPressEvent(e);
}

// --- host -------------------------------------------------------------------------------

const ui::DialogTemplate& QtDialogHost::tpl() const { return d_.tpl(); }

void QtDialogHost::set_text(int id, const std::string& a) {
  QWidget* w = d_.bound(id);
  // Fixed-font labels take the bytes as data, '&' included; other labels lose their '&' marks.
  if (auto* l = qobject_cast<QLabel*>(w)) l->setText(fixed_text(l) ? item_text(l, a) : label_text(a));
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(qs(a));
  else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
    // setPlainText emits textChanged, which the constructor connected to a changed command; quiet_
    // keeps the procedure from being told of its own change.
    d_.set_quiet(true);
    m->setPlainText(qs(a));
    d_.set_quiet(false);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(qs(a));
  else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(label_text(a));
  else if (auto* p = dynamic_cast<PictureWidget*>(w)) p->set_window_text(a);
}

std::string QtDialogHost::get_text(int id) {
  QWidget* w = d_.bound(id);
  // Returns what the label shows: a text set as "&Name" in the window font reads back as "Name".
  // Buttons keep their '&'.
  if (auto* l = qobject_cast<QLabel*>(w)) return item_bytes(l, l->text());
  if (auto* e = qobject_cast<QLineEdit*>(w)) return ansi(e->text());
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return ansi(m->toPlainText());
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return ansi(b->text());
  if (auto* c = qobject_cast<QComboBox*>(w)) return ansi(c->currentText());
  if (auto* p = dynamic_cast<PictureWidget*>(w)) return p->window_text();
  return {};
}

void QtDialogHost::set_caption(const std::string& a) { d_.setWindowTitle(qs(a)); }

std::string QtDialogHost::caption_text() { return ansi(d_.windowTitle()); }

void QtDialogHost::set_check(int id, bool on) {
  if (auto* b = qobject_cast<QAbstractButton*>(d_.bound(id))) {
    if (!on && b->group() && b->isChecked()) {
      // An exclusive group cannot clear its checked button directly.
      b->group()->setExclusive(false);
      b->setChecked(false);
      b->group()->setExclusive(true);
    } else {
      b->setChecked(on);
    }
  }
}

bool QtDialogHost::checked(int id) {
  auto* b = qobject_cast<QAbstractButton*>(d_.bound(id));
  return b && b->isChecked();
}

void QtDialogHost::enable(int id, bool on) {
  if (QWidget* w = d_.bound(id)) w->setEnabled(on);
}

bool QtDialogHost::enabled(int id) {
  QWidget* w = d_.bound(id);
  return w && w->isEnabled();
}

void QtDialogHost::show(int id, bool on) {
  if (QWidget* w = d_.bound(id)) w->setVisible(on);
}

bool QtDialogHost::visible(int id) {
  QWidget* w = d_.bound(id);
  // isHidden looks at the control's own state. isVisible would be false for each control as long
  // as the dialog itself is not on screen, for instance during setup.
  return w && !w->isHidden();
}

void QtDialogHost::focus(int id) {
  if (QWidget* w = d_.bound(id)) w->setFocus();
}

void QtDialogHost::set_default(int id) {
  // bound serves as the check here: an unknown id is reported and the old default stays.
  if (d_.bound(id)) d_.set_default_button(id);
}

void QtDialogHost::set_limit(int id, int limit) {
  // 32767 is QLineEdit's own default, so a limit of 0 or less lifts an earlier one.
  if (auto* e = qobject_cast<QLineEdit*>(d_.bound(id))) e->setMaxLength(limit > 0 ? limit : 32767);
}

// Clearing moves the current row or index to -1, which would otherwise reach the procedure as a
// selection change.
void QtDialogHost::list_clear(int id) {
  d_.set_quiet(true);
  if (auto* l = qobject_cast<QListWidget*>(d_.bound(id))) l->clear();
  if (auto* c = qobject_cast<QComboBox*>(d_.bound(id))) c->clear();
  d_.set_quiet(false);
}

void QtDialogHost::list_add(int id, const std::string& a) {
  d_.set_quiet(true);
  // In a sorted list the item goes to its sorted place, so its index need not be the last one.
  if (auto* l = qobject_cast<QListWidget*>(d_.bound(id))) l->addItem(item_text(l, a));
  if (auto* c = qobject_cast<QComboBox*>(d_.bound(id))) {
    // A drop-down list gains items without a selection; QComboBox would choose the first.
    int kept = c->currentIndex();
    c->addItem(qs(a));
    if (kept < 0) c->setCurrentIndex(-1);
  }
  d_.set_quiet(false);
}

int QtDialogHost::list_count(int id) {
  if (auto* l = qobject_cast<QListWidget*>(d_.bound(id))) return l->count();
  if (auto* c = qobject_cast<QComboBox*>(d_.bound(id))) return c->count();
  return 0;
}

// An index out of range gives an empty string. The list needs the test because item() returns
// nullptr there; QComboBox::itemText handles such an index itself.
std::string QtDialogHost::list_item(int id, int index) {
  if (auto* l = qobject_cast<QListWidget*>(d_.bound(id)))
    return index >= 0 && index < l->count() ? item_bytes(l, l->item(index)->text()) : std::string();
  if (auto* c = qobject_cast<QComboBox*>(d_.bound(id))) return ansi(c->itemText(index));
  return {};
}

// Returns -1 when nothing is current. In a multiple-selection list the current row is not the same
// as the selected rows, which list_selections collects.
int QtDialogHost::list_selection(int id) {
  if (auto* l = qobject_cast<QListWidget*>(d_.bound(id))) return l->currentRow();
  if (auto* c = qobject_cast<QComboBox*>(d_.bound(id))) return c->currentIndex();
  return -1;
}

// An index of -1 removes the selection. quiet_ holds back the selection change that both widgets
// signal even when code makes it.
void QtDialogHost::list_select(int id, int index) {
  d_.set_quiet(true);
  if (auto* l = qobject_cast<QListWidget*>(d_.bound(id))) l->setCurrentRow(index);
  if (auto* c = qobject_cast<QComboBox*>(d_.bound(id))) c->setCurrentIndex(index);
  d_.set_quiet(false);
}

std::vector<int> QtDialogHost::list_selections(int id) {
  std::vector<int> r;
  if (auto* l = qobject_cast<QListWidget*>(d_.bound(id)))
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i)->isSelected()) r.push_back(i);
  return r;
}

// Changes the item's selected state but not the current row, so the connected currentRowChanged is
// not emitted and quiet_ is not needed.
void QtDialogHost::list_set_selected(int id, int index, bool on) {
  if (auto* l = qobject_cast<QListWidget*>(d_.bound(id)))
    if (index >= 0 && index < l->count()) l->item(index)->setSelected(on);
}

void QtDialogHost::set_progress(int id, int percent) {
  if (auto* p = dynamic_cast<ProgressBar*>(d_.bound(id))) p->set_percent(percent);
}

int QtDialogHost::progress(int id) {
  auto* p = dynamic_cast<ProgressBar*>(d_.bound(id));
  return p ? p->percent() : 0;
}

void QtDialogHost::scroll_set_range(int id, int min, int max) {
  // A maximum below the minimum collapses to it: 5 and 3 give the range 5 to 5. Qt then moves the
  // current value into the new range.
  if (auto* b = qobject_cast<QScrollBar*>(d_.bound(id))) b->setRange(min, max < min ? min : max);
}

void QtDialogHost::scroll_range(int id, int& min, int& max) {
  min = max = 0;
  if (auto* b = qobject_cast<QScrollBar*>(d_.bound(id))) {
    min = b->minimum();
    max = b->maximum();
  }
}

void QtDialogHost::scroll_set_pos(int id, int pos) {
  // Qt clamps the value to the range in force, so a new range has to be set before a position that
  // needs it.
  if (auto* b = qobject_cast<QScrollBar*>(d_.bound(id))) b->setValue(pos);
}

int QtDialogHost::scroll_pos(int id) {
  auto* b = qobject_cast<QScrollBar*>(d_.bound(id));
  return b ? b->value() : 0;
}

ui::PicturePaint QtDialogHost::picture_paint(int id) {
  // A window not painted yet tells what its first paint will draw.
  auto* p = dynamic_cast<PictureWidget*>(d_.control(id));
  // The lookup uses control, not bound, so an unknown id gives an empty result without a binding
  // error.
  if (!p) return {};
  return p->painted() ? p->last_paint() : p->plan();
}

// Also looks up without a binding error; nullptr means no grid has this id. The model belongs to
// the widget, so the pointer must not be used after the dialog is gone.
ui::CellGrid* QtDialogHost::grid(int id) {
  auto* g = dynamic_cast<CellGridWidget*>(d_.control(id));
  return g ? &g->grid() : nullptr;
}

void QtDialogHost::end(int result) { d_.finish(result); }

// One beep for the whole program: the backend's (which the transcript also records).
void QtDialogHost::beep() {
  if (ui::backend()) ui::backend()->beep();
  else QApplication::beep();
}

}  // namespace kv::qtb

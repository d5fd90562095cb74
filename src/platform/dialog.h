// Dialogs are data: a template (caption, controls with numbers, kinds, texts, limits) kept
// in resources/dialogs/, and a procedure written once against DialogHost, run unchanged by
// both backends.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/main_view.h"
#include "platform/picture_window.h"

namespace kv::ui {

class CellGrid;

enum class ControlKind {
  Text,       // static text (align: left, center, right)
  Edit,       // single-line edit (limit = max characters)
  MultiEdit,  // multi-line edit
  Button,     // push button (default = the default button)
  Check,      // check box
  Radio,      // radio button (group starts a new group)
  List,       // list box
  Combo,      // drop-down list
  Group,      // group frame with a caption
  Progress,   // progress bar (percentage)
  Frame,      // a plain frame / picture area
  HScroll,    // horizontal scroll bar (range min..max, position)
  VScroll,    // vertical scroll bar
  Grid,       // owner-drawn area: a CellGrid the procedure fills and the backend paints
  Picture,    // picture window: draws, centred, the bitmap its text names (platform/picture_window.h)
};

struct ControlTemplate {
  int id = -1;
  ControlKind kind = ControlKind::Text;
  std::string text;   // ANSI
  int x = 0, y = 0, w = 0, h = 0;   // dialog units (4 per average character width, 8 per line)
  int limit = 0;
  bool is_default = false;
  bool group = false;
  bool disabled = false;
  bool hidden = false;
  bool tabstop = true;
  int align = 0;      // 0 left, 1 center, 2 right
  bool multi_select = false;
  bool sorted = false;
  bool password = false;
  int range_min = 0, range_max = 100;   // scroll bars
  bool fixed_font = false;  // lists and texts: the system fixed font ('&' shown as it is)
  bool oem = false;         // lists and texts: the OEM fixed font (their texts are OEM bytes)
};

struct DialogTemplate {
  std::string name;
  std::string caption;  // ANSI
  int w = 0, h = 0;     // dialog units
  bool modeless = false;
  std::vector<ControlTemplate> controls;
  const ControlTemplate* find(int id) const;
  // The radio group a control belongs to (numbered from 0 in template order), or -1 for a
  // control that is no radio button. A radio flagged `group` opens a new group; the radios
  // after it join that group until the next one flagged, whatever stands between them.
  int radio_group(int id) const;
};

// Looks up a named dialog template from resources; nullptr when unknown.
const DialogTemplate* find_dialog(const std::string& name);
// Parses the template text format (used by the loader and its tests). 0, or the 1-based
// line number of the first error.
int parse_dialogs(const std::string& text, std::vector<DialogTemplate>& out);

using ModelessId = int;

// What a dialog procedure can do to its running dialog.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  virtual const DialogTemplate& tpl() const = 0;
  virtual void set_text(int id, const std::string& ansi) = 0;
  virtual std::string get_text(int id) = 0;
  virtual void set_caption(const std::string& ansi) = 0;
  virtual std::string caption_text() = 0;
  virtual void set_check(int id, bool on) = 0;
  virtual bool checked(int id) = 0;
  virtual void enable(int id, bool on) = 0;
  virtual bool enabled(int id) = 0;
  virtual void show(int id, bool on) = 0;
  virtual bool visible(int id) = 0;
  virtual void focus(int id) = 0;
  // The button that Enter presses (drawn as the default one).
  virtual void set_default(int id) = 0;
  virtual void set_limit(int id, int limit) = 0;
  // List and combo boxes.
  virtual void list_clear(int id) = 0;
  virtual void list_add(int id, const std::string& ansi) = 0;
  virtual int list_count(int id) = 0;
  virtual std::string list_item(int id, int index) = 0;
  virtual int list_selection(int id) = 0;             // -1 none
  virtual void list_select(int id, int index) = 0;
  virtual std::vector<int> list_selections(int id) = 0;  // multi-select lists
  virtual void list_set_selected(int id, int index, bool on) = 0;
  // Progress bars.
  virtual void set_progress(int id, int percent) = 0;
  virtual int progress(int id) = 0;
  // Scroll bars. The bar moves only where the procedure puts it (its scroll handler);
  // a position is kept within the range.
  virtual void scroll_set_range(int id, int min, int max) { (void)id; (void)min; (void)max; }
  virtual void scroll_range(int id, int& min, int& max) { (void)id; min = max = 0; }
  virtual void scroll_set_pos(int id, int pos) { (void)id; (void)pos; }
  virtual int scroll_pos(int id) { (void)id; return 0; }
  // Owner-drawn areas: the model of a Grid control (nullptr for any other control). A
  // change of one cell repaints that cell only.
  virtual CellGrid* grid(int id) { (void)id; return nullptr; }
  // Picture windows: what the last paint of the control drew (empty for any other control).
  virtual PicturePaint picture_paint(int id) { (void)id; return {}; }
  // Ends the dialog with a result (modal: the return value of run_modal).
  virtual void end(int result) = 0;
  virtual void beep() = 0;
};

// Notification codes passed with a command.
enum : int {
  kNotifyClicked = 0,
  kNotifyChanged = 1,     // edit text changed
  kNotifySelChange = 2,   // list selection changed
  kNotifyDblClick = 3,    // list double click
  kNotifyScrolled = 4,    // a scroll bar's position was changed by its handler
};

// Where a scroll action leads: the arrows move by one, a page step by `page` (with
// `to_multiple`, to the previous or next value of the form base + k x page instead), home and
// end to the ends of the range, the thumb where it was dropped; the result lies in min..max.
int scroll_target(ScrollAction a, int pos, int thumb, int min, int max, int page,
                  bool to_multiple = false, int base = 0);

class DialogProc {
 public:
  virtual ~DialogProc() = default;
  // Called once the controls exist; set texts, checks and focus here.
  virtual void init(DialogHost& host) { (void)host; }
  // A control's command: buttons (1 = Ok, 2 = cancel/Esc), check boxes, list changes.
  // The default ends Ok with 1 and cancel with 0.
  virtual void command(DialogHost& host, int id, int notify);
  // A scroll bar was used (thumb: where the thumb stands for Track). The default moves it to
  // scroll_target (page = a tenth of the range) and sends command(id, kNotifyScrolled).
  virtual void scroll(DialogHost& host, int id, ScrollAction action, int thumb);
  // A click in a Grid control: the cell under the pointer (-1 outside every cell).
  virtual void grid_click(DialogHost& host, int id, int cell, int buttons) {
    (void)host; (void)id; (void)cell; (void)buttons;
  }
};

}  // namespace kv::ui

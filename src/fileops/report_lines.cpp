// The line protocol of the report family: header lines, name box, added and replaced lines.
#include <algorithm>
#include <string>

#include "fileops/work_window.h"
#include "panes/pane_model.h"
#include "platform/codepage.h"
#include "platform/ui.h"
#include "services/messages.h"

namespace kv {
namespace {

// Packs a line into one string: a byte for indent + 1, a byte for style + 1, then the text. Indent
// 2, style 5 and "Ok" are stored as 3, 6, 'O', 'k'. Adding 1 keeps both bytes from being zero, and
// the clamp keeps the indent byte at 254 or below. report_lines() undoes this, so the two must
// change together.
std::string stored(int indent, int style, const std::string& text) {
  std::string s;
  s.push_back(static_cast<char>(std::clamp(indent, 0, 253) + 1));
  s.push_back(static_cast<char>(std::clamp(style, 0, 6) + 1));
  // No byte of a stored line is zero: the text ends at its first NUL.
  std::string t = text.substr(0, std::min(text.find('\0'), size_t(253)));
  s += t;
  return s;
}

// The transcript gets the values as passed in, before stored() clamps the numbers or cuts the
// text.
void note(const char* what, int indent, int style, const std::string& text) {
  if (!ui::transcript_on()) return;
  ui::transcript(std::string(what) + " " + std::to_string(indent) + " " + std::to_string(style) +
                 " " + cp::ansi_to_utf8(text));
}

// A repaint is requested only once the window is marked as painted.
void redraw() {
  if (work_state().painted) work_window_paint_soon();
}

// A pane without a drive gives an empty header; drive C with \DOS gives C:\DOS.
std::string pane_path_text(const Pane& p) {
  std::string s;
  if (p.drive) {
    s.push_back(p.drive);
    s.push_back(':');
    s += p.path;
  }
  return s;
}

}  // namespace

void report_message(int msg, int wparam, const char* text) {
  // The indent is in the high byte and the style in the low one: 0x0205 means indent 2, style 5.
  int indent = (wparam >> 8) & 0xFF, style = wparam & 0xFF;
  std::string t = text ? text : "";
  switch (msg) {
    case RW_SETSOURCE: report_set_source(t); break;
    case RW_SETTARGET: report_set_target(t); break;
    case RW_SETITEM: report_set_item(t); break;
    case RW_ADDLINE: report_add_line(indent, style, t); break;
    case RW_REPLACELINE: report_replace_line(indent, style, t); break;
    default: break;
  }
}

void report_set_source(const std::string& ansi) {
  WorkState& s = work_state();
  if (!work_window_open()) return;
  s.header[0] = ansi;
  if (ui::transcript_on())
    ui::transcript("HEADER 1 " + cp::ansi_to_utf8(ansi));
  redraw();
}

void report_set_target(const std::string& ansi) {
  WorkState& s = work_state();
  if (!work_window_open()) return;
  s.header[1] = ansi;
  if (ui::transcript_on())
    ui::transcript("HEADER 2 " + cp::ansi_to_utf8(ansi));
  redraw();
}

void report_set_item(const std::string& ansi) {
  WorkState& s = work_state();
  if (!work_window_open()) return;
  s.name_box = ansi;
  if (ui::transcript_on())
    ui::transcript("NAMEBOX " + cp::ansi_to_utf8(ansi));
  redraw();
}

void report_add_line(int indent, int style, const std::string& ansi) {
  WorkState& s = work_state();
  // A window of the view family takes no added lines.
  if (!work_window_open() || s.family == kFamilyView) return;
  // Noted before the capacity test, so the transcript has the line even when the store drops it.
  note("REPORT", indent, style, ansi);
  if (s.capacity <= 0) {
    // Nothing fits (yet): the store keeps no line.
    s.lines.clear();
    return;
  }
  // The oldest line makes room for the new one: with a capacity of 20, the 21st line pushes out
  // the first.
  if (static_cast<int>(s.lines.size()) >= s.capacity) s.lines.pop_front();
  s.lines.push_back(stored(indent, style, ansi));
  redraw();
}

void report_replace_line(int indent, int style, const std::string& ansi) {
  WorkState& s = work_state();
  // Without a last line there is nothing to replace, and the transcript gets no entry either.
  if (!work_window_open() || s.lines.empty()) return;
  note("REPLACE", indent, style, ansi);
  s.lines.back() = stored(indent, style, ansi);
  redraw();
}

void report_text(int n) { report_add_line(0, 0, text_str(n)); }
void report_plain(const std::string& ansi) { report_add_line(0, 0, ansi); }
// A rule is a line with empty text; its style alone sets it apart.
void report_rule(int style) { report_add_line(0, style, ""); }

void report_source_header() { report_set_source(pane_path_text(source_pane())); }
void report_target_header() { report_set_target(pane_path_text(target_pane())); }

std::deque<StoredLine> report_lines() {
  std::deque<StoredLine> out;
  // stored() writes at least two bytes, so both indexes and substr(2) are valid. The cast to
  // unsigned char matters where char is signed: the byte 254 would otherwise read as -2 instead of
  // giving indent 253.
  for (const std::string& l : work_state().lines)
    out.push_back({static_cast<unsigned char>(l[0]) - 1, static_cast<unsigned char>(l[1]) - 1, l.substr(2)});
  return out;
}

int report_line_capacity() { return work_state().capacity; }

}  // namespace kv

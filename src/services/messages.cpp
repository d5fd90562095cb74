// The numbered message texts, the message line and the cancel flag.
#include "services/messages.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/codepage.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace kv {
namespace {

constexpr int kCaptionText = 3671;

// The table of texts, converted to ANSI and cut to 199 bytes once, when first asked for.
const std::unordered_map<int, std::string>& table() {
  static const std::unordered_map<int, std::string> t = [] {
    std::unordered_map<int, std::string> m;
    std::string_view src = res::get("messages.tsv");
    size_t pos = 0;
    while (pos < src.size()) {
      size_t end = src.find('\n', pos);
      if (end == std::string_view::npos) end = src.size();
      std::string_view line = src.substr(pos, end - pos);
      pos = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      size_t tab = line.find('\t');
      if (tab == 0 || tab == std::string_view::npos || tab > 5) continue;
      int n = 0;
      bool digits = true;
      for (size_t i = 0; i < tab; ++i) {
        if (line[i] < '0' || line[i] > '9') { digits = false; break; }
        n = n * 10 + (line[i] - '0');
      }
      if (!digits || n > 0xFFFF) continue;
      std::string ansi = cp::utf8_to_ansi(line.substr(tab + 1));
      if (ansi.size() > kTextMax - 1) ansi.resize(kTextMax - 1);
      m.emplace(n, std::move(ansi));  // the first line of a number wins
    }
    return m;
  }();
  return t;
}

char g_text_buffer[kTextMax];
int g_pending = 0;     // number of the error or note shown, 0 none
int g_help_shown = 0;  // number of the help line shown, 0 none
int g_cancel = 0;

const std::string& lookup(int n) {
  static const std::string empty;
  const auto& t = table();
  auto it = t.find(n);
  return it == t.end() ? empty : it->second;
}

// Puts an ANSI text into the message line of the main window.
void draw_line(const std::string& ansi) {
  if (!ansi.empty()) ui::transcript("MSG " + cp::ansi_to_utf8(ansi));
  if (ui::Backend* b = ui::backend()) b->message_line(ansi);
}

// Shows message n as error or note; returns true when it went into the message line.
bool show_message(int n) {
  g_pending = n;
  g_help_shown = 0;
  const std::string& s = lookup(n);
  ui::Backend* b = ui::backend();
  if (!b) {
    if (!s.empty()) std::fprintf(stderr, "%s\n", cp::ansi_to_utf8(s).c_str());
    return false;
  }
  if (!b->main_window_ready()) {
    // No main window yet (start-up): a plain box instead, without beep.
    if (n != 0) b->message_box(lookup(kCaptionText), s, ui::kBoxOk);
    return false;
  }
  draw_line(s);
  return true;
}

}  // namespace

const char* text(int n) {
  text_into(g_text_buffer, n);
  return g_text_buffer;
}

void text_into(char* buffer, int n) {
  const std::string& s = lookup(n);
  std::memcpy(buffer, s.data(), s.size());
  buffer[s.size()] = '\0';
}

std::string text_str(int n) { return lookup(n); }

bool has_text(int n) { return table().count(n) != 0; }

int message_count() { return static_cast<int>(table().size()); }

void show_error(int n) {
  if (show_message(n)) beep();
}

void show_note(int n) { show_message(n); }

void show_help_line(int n, bool clear) {
  if (clear) {
    g_pending = 0;
  } else if (n == g_help_shown) {
    return;
  }
  g_help_shown = n;
  redraw_message_line();
}

void redraw_message_line() {
  ui::Backend* b = ui::backend();
  if (!b || !b->main_window_ready()) return;
  draw_line(lookup(g_pending != 0 ? g_pending : g_help_shown));
}

void beep() {
  if (ui::Backend* b = ui::backend()) b->beep();
}

int pending_message() { return g_pending; }
int help_line_shown() { return g_help_shown; }

void set_cancel() { g_cancel = 1; }

int take_cancel() {
  int c = g_cancel;
  g_cancel = 0;
  return c;
}

bool cancel_pending() { return g_cancel != 0; }

char* shared_text_buffer() { return g_text_buffer; }

}  // namespace kv

// Font information (the display fonts and their metrics) and printer setup (the printer's
// own setup dialog, shown by the platform's printing service).
#include <cstdio>

#include "platform/dialog.h"
#include "platform/printing.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "viewing/font_info.h"
#include "viewing/print_dialogs.h"

namespace kv {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
namespace {

// The format comes from the message table, so message n may ask for at most four integers;
// snprintf ignores surplus arguments. Text beyond 399 characters is cut.
std::string f_d(int n, int a, int b = 0, int c = 0, int d = 0) {
  char buf[400];
  std::snprintf(buf, sizeof buf, text_str(n).c_str(), a, b, c, d);
  return buf;
}

}  // namespace

// Message 2640 must take a string and then an unsigned number, in that order.
std::string font_name_line(const ui::PrintFont& f) {
  char b[300];
  std::snprintf(b, sizeof b, text_str(2640).c_str(), f.face.c_str(), unsigned(f.height));
  return b;
}

// Gives eight lines in a fixed order. FontInfoProc puts line k into control 181 + k, so a line
// added or moved here changes what controls 181 to 188 show.
std::vector<std::string> font_info_lines(const ui::PrintFont& f) {
  // Indexed with family & 7, which keeps any value inside the eight entries: 9 gives 1, "Roman".
  static const char* const kFamilies[] = {"Egal", "Roman", "Swiss", "Modern", "Script", "Decorative", "(inconnu)", "(inconnu)"};
  std::vector<std::string> o;
  o.push_back(text_str(f.raster ? 3515 : 3514));
  o.push_back(f_d(2641, f.height, f.ascent, f.descent));
  o.push_back(f_d(2642, f.internal_leading, f.external_leading));
  o.push_back(f_d(2643, f.avg_width, f.max_width, f.weight));
  char b[300];
  auto yn = [](bool on) { return text_str(on ? 3668 : 3669); };
  // The strings returned by yn and text_str live until the end of the full statement, so their
  // c_str() pointers hold during the call.
  std::snprintf(b, sizeof b, text_str(2644).c_str(), yn(f.italic).c_str(), yn(f.underline).c_str(), yn(f.strike).c_str());
  o.push_back(b);
  o.push_back(f_d(2645, f.first_char, f.last_char, f.default_char, f.break_char));
  std::snprintf(b, sizeof b, text_str(2646).c_str(), text_str(f.proportional ? 3505 : 3504).c_str(),
                kFamilies[f.family & 7]);
  o.push_back(b);
  o.push_back(f_d(2647, f.overhang, f.aspect_x, f.aspect_y));
  return o;
}
#pragma GCC diagnostic pop

namespace {

// Rows of list 180 are added in the order of f_, and a row number is used directly as an index
// into it; the list must therefore not reorder its rows. init calls show itself so that the first
// font is described at once.
class FontInfoProc : public ui::DialogProc {
 public:
  explicit FontInfoProc(std::vector<ui::PrintFont> f) : f_(std::move(f)) {}
  void init(ui::DialogHost& h) override {
    for (const auto& f : f_) h.list_add(180, font_name_line(f));
    h.list_select(180, 0);
    show(h);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (id == 180 && notify == ui::kNotifySelChange) show(h);
    if ((id == 1 || id == 2) && notify == ui::kNotifyClicked) h.end(0);
  }

 private:
  void show(ui::DialogHost& h) {
    const int i = h.list_selection(180);
    // Without a valid selection the texts on screen stay as they were.
    if (i < 0 || size_t(i) >= f_.size()) return;
    const auto lines = font_info_lines(f_[size_t(i)]);
    for (size_t k = 0; k < lines.size(); ++k) h.set_text(181 + int(k), lines[k]);
  }
  std::vector<ui::PrintFont> f_;
};

// Here too the row number in list 190 is the index into p_. Button 191 leaves the dialog open, so
// several printers can be set up in one visit.
class SetupProc : public ui::DialogProc {
 public:
  explicit SetupProc(std::vector<std::string> p) : p_(std::move(p)) {}
  void init(ui::DialogHost& h) override {
    for (const auto& n : p_) h.list_add(190, n);
    h.list_select(190, 0);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    if (notify != ui::kNotifyClicked) return;
    if (id == 191) {
      const int i = h.list_selection(190);
      ui::PrintService* ps = ui::print_service();
      // The order of the tests matters: the index and the service are checked before either is
      // used. All three failures show the same message.
      if (i < 0 || !ps || !ps->setup(p_[size_t(i)])) show_error(2105);
    } else if (id == 1 || id == 2) {
      h.end(id == 1 ? 1 : 0);
    }
  }

 private:
  std::vector<std::string> p_;
};

}  // namespace

void font_info_command(int) {
  ui::PrintService* ps = ui::print_service();
  // A missing print service is treated like an empty font list, so both end with message 2094.
  std::vector<ui::PrintFont> f = ps ? ps->display_fonts() : std::vector<ui::PrintFont>{};
  if (f.empty()) {
    show_error(2094);
    return;
  }
  // Sorting has to come before the move into the dialog, which takes over the vector and lists it
  // as it stands.
  sort_fonts(f);
  FontInfoProc p(std::move(f));
  run_dialog("FONTINFO", p);
}

void printer_setup_command(int) {
  ui::PrintService* ps = ui::print_service();
  std::vector<std::string> p = ps ? ps->printers() : std::vector<std::string>{};
  if (p.empty()) {
    show_error(2062);
    return;
  }
  SetupProc proc(std::move(p));
  run_dialog("PRTSETUP", proc);
}

}  // namespace kv

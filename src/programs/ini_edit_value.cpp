// Editing one INI value (EDITINI3, EDITINI4).
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/codepage.h"
#include "platform/dialog.h"
#include "platform/ui.h"
#include "programs/ini_edit_dialogs.h"
#include "programs/ini_editor.h"
#include "services/dialogs.h"
#include "services/messages.h"
#include "services/profile.h"

namespace kv {
namespace {

constexpr int kFileLine = 331, kSectionLine = 332, kKeyLine = 333, kValue = 334;

// The message text serves as the printf format and must take exactly one string. Results beyond
// 399 characters are cut.
std::string formatted(int n, const std::string& arg) {
  char line[400];
  std::snprintf(line, sizeof line, text(n), arg.c_str());
  return line;
}

// File, section and key are shown as fixed lines; only the value can be edited. The dialog ends
// with 1 only when the value differs from the one it was given.
class ValueDialog : public ui::DialogProc {
 public:
  ValueDialog(bool free_editor, std::string caption, std::string path, std::string section,
              std::string key, std::string value)
      : free_(free_editor), caption_(std::move(caption)), path_(std::move(path)),
        section_(std::move(section)), key_(std::move(key)), value_(std::move(value)) {}
  void init(ui::DialogHost& h) override {
    // An empty caption leaves the one of the dialog template in place.
    if (!caption_.empty()) h.set_caption(caption_);
    if (free_) {
      h.set_text(kFileLine, formatted(2749, path_));
      h.set_text(kSectionLine, formatted(2750, section_));
      h.set_text(kKeyLine, formatted(2751, key_));
    } else {
      h.set_text(kSectionLine, formatted(2743, section_));
      h.set_text(kKeyLine, formatted(2744, key_));
    }
    // A longer value than the field takes is shown whole: the field grows to it.
    h.set_limit(kValue, std::max<int>(kIniValueField, static_cast<int>(value_.size())));
    h.set_text(kValue, value_);
    h.focus(kValue);
  }
  void command(ui::DialogHost& h, int id, int notify) override {
    (void)notify;
    if (id == 1) {
      edited_ = h.get_text(kValue);
      // The comparison is exact, so a change of case alone counts. An unchanged value ends like
      // Cancel, and edit_ini_value then leaves the file alone.
      h.end(edited_ != value_ ? 1 : 0);
    } else if (id == 2) {
      h.end(0);
    }
  }
  const std::string& edited() const { return edited_; }

 private:
  bool free_;
  std::string caption_, path_, section_, key_, value_, edited_;
};

}  // namespace

void announce_win_ini_change(const std::string& section) {
  if (ui::transcript_on()) ui::transcript("WININICHANGE [" + cp::ansi_to_utf8(section) + "]");
}

int edit_ini_value(const char* dialog, const std::string& caption, const std::string& path,
                   const std::string& section, const std::string& key, bool broadcast) {
  ProfileText ini;
  std::string value;
  // A file that does not load gives the same message and the same 0 as a refused write, so a
  // caller cannot tell these from a cancel by the result.
  if (!profile_load(path.c_str(), &ini)) {
    show_error(2117);
    return 0;
  }
  ini.get(section, key, &value);
  // The template name decides the form: EDITINI4 has the file line, and any other name gets
  // section and key only.
  ValueDialog proc(std::string(dialog) == "EDITINI4", caption, path, section, key, value);
  if (run_dialog(dialog, proc) != 1) return 0;
  if (!write_private_profile_string(section.c_str(), key.c_str(), proc.edited().c_str(),
                                    path.c_str())) {
    show_error(2117);
    return 0;
  }
  // Announced only after the write has succeeded, so other programs are not told of a change that
  // did not reach the file.
  if (broadcast) announce_win_ini_change(section);
  return 1;
}

}  // namespace kv

/*
 * Asks for a password, a floppy drive or a disk, and builds the texts that go with such prompts.
 * The questions turn dialog results into 0 or a message number, so a command can stop on any other
 * value than 0. Answers reach the caller's variable only when the question succeeded.
 */
#include "packer/series_prompts.h"

#include <cstdio>

#include "panes/choosers.h"
#include "platform/dialog.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv::packer {

namespace {
constexpr int kMsgCancel = 3670, kMsgDialog = 2002, kMsgNoDrive = 3536;


class CodeProc : public ui::DialogProc {
 public:
  CodeProc(const std::string& header, std::string* out) : header_(header), out_(out) {}
  void init(ui::DialogHost& h) override {
    h.set_text(410, header_);
    h.set_text(409, "");
    h.focus(409);
  }
  // Id 1 accepts, id 2 cancels and other ids are ignored. Text beyond 40 characters is cut off,
  // and a character outside 0x20-0x7E empties the box and leaves it open for another try. No
  // minimum length is checked here.
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
      return;
    }
    if (id != 1) return;
    std::string t = h.get_text(409);
    if (t.size() > 40) t.resize(40);
    for (char& c : t) {
      unsigned char u = static_cast<unsigned char>(c);
      if (u < 0x20 || u > 0x7E) {
        h.set_text(409, "");
        h.beep();
        return;
      }
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    *out_ = t;
    h.end(1);
  }

 private:
  std::string header_;
  std::string* out_;
};

}  // namespace

// The message text is itself the format, so message n must take exactly one string; the result is
// cut at 399 characters.
std::string text_s(int n, const std::string& arg) {
  char b[400];
  std::snprintf(b, sizeof b, text_str(n).c_str(), arg.c_str());
  return b;
}

std::string text_c(int n, char arg) {
  char b[400];
  std::snprintf(b, sizeof b, text_str(n).c_str(), arg);
  return b;
}

std::string dir_base(char drive, const char* path) {
  std::string d;
  d.push_back(drive);
  d.push_back(':');
  d += path;
  while (d.size() > 2 && d.back() == '\\') d.pop_back();
  return d;
}

int ask_password_text(const std::string& header, std::string* out) {
  CodeProc p(header, out);
  int r = run_dialog("GETCODE", p);
  if (r < 0) return kMsgDialog;
  return r == 1 ? 0 : kMsgCancel;
}

bool is_floppy_drive(char letter) {
  if (letter < 'A' || letter > 'Z') return false;
  int i = letter - 'A';
  return (g_drives.drive_flags[i] & 1) && g_drives.floppy_kind[i] != 0;
}

int choose_floppy_drive(char* letter) {
  bool any = false;
  for (int i = 0; i < 26; ++i) any = any || is_floppy_drive(char('A' + i));
  if (!any) return kMsgNoDrive;
  int n = choose_drive_from(text_str(2448), [](int d) { return is_floppy_drive(char('A' + d)); });
  // The chooser counts from 1, so 2 gives B; a result outside 1 to 26 counts as cancelled.
  if (n < 1 || n > 26) return kMsgCancel;
  *letter = char('A' + n - 1);
  return 0;
}

int insert_disk(char letter, const std::string& l1, const std::string& l2, const std::string& l3) {
  return ask_insert_disk_drive(letter, l1.c_str(), l2.c_str(), l3.c_str()) == 1 ? 0 : kMsgCancel;
}

}  // namespace kv::packer

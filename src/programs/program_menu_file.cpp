// USERMENU.KV2 and the menu items it names.
#include <cstdio>
#include <cstring>

#include "programs/program_menu.h"
#include "services/fs.h"
#include "services/fs_save.h"
#include "services/messages.h"

namespace kv {

// Reads and writes the program table as one raw image of ProgramMenuFile, and names the menu items
// from it. Both directions pass through each_text: reading forces a NUL at the end of each text
// field, writing clears what follows the first NUL. load_program_menu and save_program_menu work
// on the shared g_program_menu and report failures. update_program_menu_items does nothing until a
// setter is registered.
const char kProgramMenuMagic[40] = "Kestrelvane Menu File   (Tarnwell Co)\x0A\x12";
ProgramMenuFile g_program_menu{};

namespace {

ProgramItemFn g_item_setter = nullptr;

void terminate(char* field, size_t size) { field[size - 1] = '\0'; }
void clear_after_nul(char* field, size_t size) {
  // The search stops at size - 1, so even an unterminated field gets its last byte cleared. "ABC"
  // in 21 bytes gives n = 3 and clears 18.
  const size_t n = strnlen(field, size - 1);
  std::memset(field + n, 0, size - n);
}
template <class F>
void each_text(ProgramMenuFile* m, F f) {
  for (ProgramEntry& e : m->entry) {
    f(e.name, sizeof e.name);
    f(e.call, sizeof e.call);
    for (int k = 0; k < kProgramParams; ++k) {
      f(e.title[k], sizeof e.title[k]);
      f(e.ident[k], sizeof e.ident[k]);
      f(e.value[k], sizeof e.value[k]);
    }
  }
}

std::string menu_path() { return program_file(kProgramMenuFileName); }

}  // namespace

int program_menu_read_file(const char* path, ProgramMenuFile* m) {
  std::memset(m, 0, sizeof *m);
  if (fs_exists(path) != 0) return 0;
  const int h = fs_open_read(path);
  if (h < 0) return 2017;
  // The file is read into rec, and *m stays zero unless every check succeeds.
  ProgramMenuFile rec;
  std::memset(&rec, 0, sizeof rec);
  // The 42 bytes are the 40 of magic and the 2 of zero, checked before any entry is read.
  const long head = fs_read(h, &rec, 42);
  int r = 0;
  if (head < 42) {
    r = 2018;
  } else if (strncmp(rec.magic, kProgramMenuMagic, sizeof rec.magic) != 0 || rec.magic[39] != '\0' ||
             rec.zero != 0) {
    r = 2092;
  } else {
    const long body = fs_read(h, rec.entry, sizeof rec.entry);
    if (body < static_cast<long>(sizeof rec.entry)) r = -1;
  }
  fs_close(h);
  if (r != 0) return r;
  *m = rec;
  each_text(m, terminate);
  return 0;
}

int program_menu_write_file(const char* path, ProgramMenuFile* m) {
  each_text(m, clear_after_nul);
  // A table that came from a missing file has no magic, so the header is stamped on each write.
  std::memcpy(m->magic, kProgramMenuMagic, sizeof m->magic);
  m->zero = 0;
  return fs_save_replacing(path, m, sizeof *m);
}

int load_program_menu() {
  const int r = program_menu_read_file(menu_path().c_str(), &g_program_menu);
  if (r > 0) show_error(r);
  if (r < 0) beep();
  return r != 0 ? 1 : 0;
}

int save_program_menu() {
  const int r = program_menu_write_file(menu_path().c_str(), &g_program_menu);
  if (r) show_error(r);
  return r != 0 ? 1 : 0;
}

void set_program_item_setter(ProgramItemFn fn) { g_item_setter = fn; }

void update_program_menu_items() {
  if (!g_item_setter) return;
  for (int i = 0; i < kProgramEntries; ++i) {
    const ProgramEntry& e = g_program_menu.entry[i];
    if (!e.name[0]) {
      g_item_setter(i, std::string());
      continue;
    }
    // The table keeps the tab before the accelerator as "\t".
    std::string format = text_str(2535);
    // Only the first such pair is replaced; t + 2 skips both of its characters.
    if (const size_t t = format.find("\\t"); t != std::string::npos)
      format = format.substr(0, t) + '\t' + format.substr(t + 2);
    char line[80];
    std::snprintf(line, sizeof line, format.c_str(), i, e.name, i);
    g_item_setter(i, line);
  }
}

}  // namespace kv

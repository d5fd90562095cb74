/*
 * Holds the option record in memory with the operations that fill, repair and toggle it and manage
 * its password field. A menu toggle raises the changed flag itself and then calls the registered
 * hook, which therefore sees the new value. The defaults, repair and password functions work on
 * the record they are handed and leave the flag to their callers.
 */
#include "shell/options.h"

#include <cstring>
#include <string>

#include "platform/password.h"

namespace kv {

const char kConfigSignature[kSignatureSize] = "Kestrelvane 2.xx Config File         \x0A\x12";
static_assert(sizeof("Kestrelvane 2.xx Config File         \x0A\x12") == kSignatureSize,
              "39 characters and a NUL");

// Aligned so that its 16-bit fields (all at even offsets) are aligned too.
alignas(4) Options g_options;
bool g_options_changed = false;

namespace {
OptionsHooks g_hooks;
}

void set_options_hooks(const OptionsHooks& h) { g_hooks = h; }
const OptionsHooks& options_hooks() { return g_hooks; }

void options_defaults(Options& o) {
  // Clearing first also empties the password, which no line below sets.
  std::memset(&o, 0, sizeof o);
  std::memcpy(o.header, kConfigSignature, kSignatureSize);
  o.toolbox = 1;
  o.title_clock = 0;
  o.recovery = 1;
  o.toolbox_help = 1;
  o.confirm_all = 1;
  o.confirm_each = 1;
  o.mouse_mode = 0;
  o.sort_by_ext = 0;
  o.reduced_window = 0;
  o.minimise_on_run = 0;
  o.format_full = 0;
  o.check_525 = 1;
  o.check_35 = 0;
  o.high_density = 0;
  o.erase_first_track = 1;
  o.bold_selection = 1;
  o.start_dir = kStartWindowsRoot;
  o.user_level = kExpert;
  o.tab_width = 8;
}

void options_repair(Options& o) {
  // The fields are unsigned, so an upper bound is enough here: 4 becomes 3, while 0 to 3 stay.
  if (o.start_dir > 3) o.start_dir = kStartNone;
  if (o.user_level > 2) o.user_level = kExpert;
  if (o.tab_width < 2 || o.tab_width > 30) o.tab_width = 8;
  // Guarantees that the field ends within its 21 bytes, whatever was read into it.
  o.password[sizeof o.password - 1] = 0;
}

uint16_t* option_toggle_field(Options& o, int command) {
  switch (command) {
    case 9123: return &o.toolbox;
    case 9126: return &o.title_clock;
    case 9127: return &o.recovery;
    case 9122: return &o.toolbox_help;
    case 9125: return &o.sort_by_ext;
    case 9124: return &o.minimise_on_run;
    case 9128: return &o.reduced_window;
    default: return nullptr;
  }
}

int option_toggle(int command) {
  uint16_t* f = option_toggle_field(g_options, command);
  if (!f) return -1;
  *f = *f ? 0 : 1;
  g_options_changed = true;
  if (g_hooks.toggled) g_hooks.toggled(command);
  return *f;
}

bool standard_password_set(const Options& o) { return !pw::field_empty(o.password); }

bool standard_password_matches(const Options& o, const char* typed) {
  return pw::verify(typed ? typed : "", o.password);
}

bool set_standard_password(Options& o, const char* plain) {
  // Null and empty text both mean removal, which needs no hashing and so cannot fail.
  if (!plain || !*plain) {
    std::memset(o.password, 0, sizeof o.password);
    return true;
  }
  // The field holds at most 20 typed characters.
  std::string text(plain, strnlen(plain, 20));
  return pw::hash_into(text, o.password);
}

}  // namespace kv

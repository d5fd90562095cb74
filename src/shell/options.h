// The option record, kept in memory for the whole run and written whole as CONFIG.KV2.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

namespace kv {

constexpr int kOptionsSize = 99;
constexpr int kSignatureSize = 40;
// The 40-byte signature of the options file: 39 characters and a NUL.
extern const char kConfigSignature[kSignatureSize];

#pragma pack(push, 1)
struct Options {
  char header[kSignatureSize];
  uint16_t toolbox;            // 9123 toolbox shown
  uint16_t title_clock;        // 9126 date and time in the title
  uint16_t recovery;           // 9127 recovery journal kept
  uint16_t toolbox_help;       // 9122 help line for toolbox buttons
  uint16_t confirm_all;        // CONFIRM 200: confirm deleting the selection as a whole
  uint16_t confirm_each;       // CONFIRM 201: confirm each file deleted
  uint16_t mouse_mode;         // MOUSEKEYS: 0 or 1
  uint16_t sort_by_ext;        // 9125 sort by extension at start
  uint16_t reduced_window;     // 9128 reduced window size at start
  uint16_t minimise_on_run;    // 9124 minimise while a launched program runs
  uint16_t format_full;        // DISKOPTIONS 200 complete initialisation
  uint16_t check_525;          // DISKOPTIONS 201 check 5.25-inch disks
  uint16_t check_35;           // DISKOPTIONS 204 check 3.5-inch disks
  uint16_t high_density;       // DISKOPTIONS 202 highest density when possible
  uint16_t erase_first_track;  // DISKOPTIONS 203 erase the first track only
  uint16_t bold_selection;     // VIEWOPTIONS: 1 bold with cursor bar, 0 inverse
  uint16_t start_dir;          // STARTPATH: 0 current, 1 Windows dir, 2 Windows root, 3 none
  uint16_t user_level;         // 0 beginner, 1 intermediate, 2 expert
  uint16_t tab_width;          // NORMTAB: 2 to 30
  uint8_t password[21];        // standard password (platform/password.h gives the layout)
};
#pragma pack(pop)
static_assert(sizeof(Options) == kOptionsSize, "the option record is 99 bytes");
static_assert(offsetof(Options, toolbox) == 40 && offsetof(Options, sort_by_ext) == 54 &&
                  offsetof(Options, bold_selection) == 70 && offsetof(Options, start_dir) == 72 &&
                  offsetof(Options, user_level) == 74 && offsetof(Options, tab_width) == 76 &&
                  offsetof(Options, password) == 78,
              "option record offsets");
static_assert(std::endian::native == std::endian::little, "the record is kept little-endian");

enum StartDir : uint16_t { kStartCurrent = 0, kStartWindows = 1, kStartWindowsRoot = 2, kStartNone = 3 };
enum UserLevel : uint16_t { kBeginner = 0, kIntermediate = 1, kExpert = 2 };

extern Options g_options;
// Set by every option change, cleared when the file is written.
extern bool g_options_changed;

// Every field at its default, the signature in front, the password empty.
void options_defaults(Options& o);
// Out-of-range values repaired: start directory above 3 -> 3, level above 2 -> 2, tab width
// outside 2..30 -> 8, last password byte NUL.
void options_repair(Options& o);

// The field a menu toggle inverts (9123, 9126, 9127, 9122, 9125, 9124, 9128), or nullptr.
uint16_t* option_toggle_field(Options& o, int command);
// Inverts the toggle's field and marks the options changed; the new value, or -1 for a
// number that is not an option toggle.
int option_toggle(int command);

// What the main window does when options change (menus, toolbox, title, panes); registered
// by the window.
struct OptionsHooks {
  // After defaults or reload: check marks and level menu, message line, repaint or relayout.
  void (*apply)(bool toolbox_changed) = nullptr;
  // After a toggle changed (command number).
  void (*toggled)(int command) = nullptr;
  // Both panes repainted (selection display changed).
  void (*repaint_panes)() = nullptr;
};
void set_options_hooks(const OptionsHooks& h);
const OptionsHooks& options_hooks();

// The standard password.
bool standard_password_set(const Options& o);
bool standard_password_matches(const Options& o, const char* typed);
// Sets (empty text: removes) the standard password; false when hashing failed.
bool set_standard_password(Options& o, const char* plain);

}  // namespace kv

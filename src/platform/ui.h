// What the logic needs from a windowing system. Two backends implement it: platform/qt (the
// real window) and platform/headless (the tests' screen, answered from a script). The
// logic includes only this header, never a backend.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/launcher.h"
#include "platform/main_view.h"
#include "platform/menu.h"

namespace kv::ui {

// Message-box styles (the few the system uses).
enum BoxStyle : int {
  kBoxOk = 0,
  kBoxIconWarning = 0x30,
  kBoxIconInfo = 0x40,
};

// Modifier bits of key events.
enum : int { kModShift = 1, kModCtrl = 2, kModAlt = 4 };

// Timers of the main window.
constexpr int kTimerWake = 90;    // every 20 ms: only wakes the loop
constexpr int kTimerClock = 91;   // every 5000 ms: title clock

// Transcript: what a user saw, one plain UTF-8 line at a time, flushed as written.
void transcript(const std::string& utf8_line);
bool transcript_on();
// Opens the transcript on a file (tests); KV_TRANSCRIPT is used otherwise.
void transcript_open(const std::string& path);

// A script answer or a dialog procedure named a control its dialog does not have: the
// transcript says so ("ERROR ...", also on stderr) and the scripted run ends with a failure.
void binding_error(const std::string& utf8_text);
int binding_errors();
void clear_binding_errors();
// Called with each binding error as it happens (the tests fail the running test with it);
// gives back the hook it replaces.
using BindingErrorHook = void (*)(const std::string& utf8_text);
BindingErrorHook set_binding_error_hook(BindingErrorHook hook);

// The logic's side of the main window: the backend turns real input into these calls.
class MainHandler {
 public:
  virtual ~MainHandler() = default;
  // Key down (Windows virtual-key codes); true when it was used (an accelerator took it),
  // so no character is typed for it.
  virtual bool on_key(int vk, int mods) = 0;
  virtual void on_char(unsigned char ansi) = 0;       // a typed character
  virtual void on_command(int id) = 0;                // menu item or button command
  virtual bool on_close() = 0;                        // true: the window may close
  virtual void on_timer(int id) = 0;
  // One unit of pending work (a step of the operation in progress); true while more waits.
  virtual bool on_idle() = 0;
  // A script's "show" request: write what is asked into the transcript.
  virtual void on_show(const std::string& what) { (void)what; }
  virtual void on_size(int w, int h) { (void)w; (void)h; }
  virtual void on_menu_select(int id) { (void)id; }
  // Mouse input in client coordinates of the main window.
  virtual void on_mouse(MouseKind kind, int x, int y, int buttons, int mods) {
    (void)kind; (void)x; (void)y; (void)buttons; (void)mods;
  }
  // A pane's scroll bar (pane 0 Source, 1 Target).
  virtual void on_scroll(int pane, ScrollAction action, int position) {
    (void)pane; (void)action; (void)position;
  }
};

// The multi-line edit control of the text editor (control 162 of its window). It holds the
// bytes of a file, drawn as code page 1252 under the ANSI font and as code page 437 under
// the OEM font (platform/edit_text.h), and gives back exactly the bytes it was given where
// the user changed nothing: lines left alone keep their ends (CR LF, LF or CR), also after a
// change of font. Offsets are byte offsets.
class EditControl {
 public:
  virtual ~EditControl() = default;
  // Replaces the contents; the modified flag and the undo history are cleared.
  virtual void set_text(const std::string& ansi) = 0;
  virtual std::string text() = 0;
  virtual bool modified() = 0;
  virtual void set_modified(bool on) = 0;
  virtual void set_selection(size_t from, size_t to) = 0;
  virtual void selection(size_t* from, size_t* to) = 0;
  // Typed text or a paste (bytes of the font's code page): replaces the selection. Text the
  // user enters is held as the bytes it is saved as: what the code page lacks shows as '?'.
  virtual void replace_selection(const std::string& bytes) = 0;
  virtual void undo() = 0;
  virtual void cut() = 0;
  virtual void copy() = 0;
  virtual void paste() = 0;
  virtual void set_read_only(bool on) = 0;
  // Fixed (ANSI) or Oem: the code page the bytes are drawn in changes with the font; the
  // bytes, the selection, the modified flag and the undo history stay.
  virtual void set_font(FontKind font) = 0;
  // Shown at `where` (client coordinates of the main window) and focused, or hidden.
  virtual void show(bool on, const Rect& where) = 0;
  virtual void focus() = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;

  // Output a user perceives.
  virtual void beep() = 0;
  // Draws the message line of the main window (ANSI text; empty clears it).
  virtual void message_line(const std::string& ansi) = 0;
  // A plain platform message box (start-up, no main window yet). Returns 1 (Ok).
  virtual int message_box(const std::string& caption_ansi, const std::string& text_ansi,
                          int style) = 0;
  virtual void set_wait_cursor(bool on) = 0;
  // The program's colours-distinct flag (a button's face and shadow differ): progress bars
  // draw their two parts in red and blue when it is set, in the window's colours otherwise.
  virtual void set_colours_distinct(bool on) { (void)on; }

  // The main window. create_main_window returns false when it cannot be made.
  virtual bool create_main_window(const std::string& title_ansi, MainHandler* handler) = 0;
  virtual void destroy_main_window() = 0;
  // True once the main window exists and can draw its message line.
  virtual bool main_window_ready() = 0;
  virtual void set_title(const std::string& ansi) = 0;
  // The two header lines above the panes (0 = Source, 1 = Target).
  virtual void set_header(int line, const std::string& ansi) = 0;
  // The menu bar of the main window (nullptr: none); check marks and grey items change in
  // place.
  virtual void set_menu(const MenuBar* bar) { (void)bar; }
  virtual void check_menu_item(int id, bool on) { (void)id; (void)on; }
  virtual void enable_menu_item(int id, bool on) { (void)id; (void)on; }
  // The measures of the real fonts and screen, and the client area's size.
  virtual Metrics metrics() { return Metrics{}; }
  virtual void client_size(int& w, int& h) { w = 800; h = 560; }
  // Width in pixels of an ANSI text drawn in one of the fonts (hit tests, what fits).
  virtual int text_width(FontKind font, const std::string& ansi) {
    const Metrics m = metrics();
    const FontMetrics& f = font == FontKind::Window ? m.window : font == FontKind::Fixed ? m.fixed : m.oem;
    return static_cast<int>(ansi.size()) * (f.avg_width > 0 ? f.avg_width : 1);
  }
  // Draws the main view as described (the backend keeps the description until the next).
  virtual void show_main_view(const MainViewDisplay& view) { (void)view; }
  // Resizes / moves the main window (window sizes 1 and 2, start-up size).
  virtual void place_main_window(int x, int y, int w, int h, bool maximised) {
    (void)x; (void)y; (void)w; (void)h; (void)maximised;
  }
  // Starts the main window's timers; false when one cannot be had.
  virtual bool start_timer(int id, int ms) = 0;
  virtual void stop_timer(int id) = 0;

  // Dialogs. A modal dialog runs its own loop and returns the value given to end(); -1 when
  // it cannot be shown. No step of the operation engine runs while it is open.
  virtual int run_modal(const DialogTemplate& tpl, DialogProc& proc, void* owner) = 0;
  // A modeless dialog stays open until the procedure ends it or close_modeless is called.
  virtual ModelessId open_modeless(const DialogTemplate& tpl, std::shared_ptr<DialogProc> proc,
                                   void* owner) = 0;
  virtual void close_modeless(ModelessId id) = 0;
  virtual DialogHost* modeless_host(ModelessId id) = 0;

  // The message loop. run_loop returns the exit code given to quit().
  virtual int run_loop() = 0;
  virtual void quit(int code) = 0;
  // Pump pending input from inside a long step; never starts a step.
  virtual void pump() = 0;
  // The same for one modeless window only (a work frame that polls its "Annuler"): its
  // input is taken, the input of every other window waits until a later pump or the main
  // loop. Never starts a step.
  virtual void pump_window(ModelessId id) { (void)id; pump(); }
  // True when user input waits (the idle stepping looks before each batch of steps).
  virtual bool input_pending() = 0;
  // False when waiting cannot bring input any more: nobody at the screen (the headless
  // backend whose script holds nothing a pump would take). A step waiting for a modeless
  // dialog's button then closes the dialog as Esc would instead of waiting for ever.
  virtual bool input_possible() { return true; }
  // The same for the input of one modeless window (what pump_window would take).
  virtual bool input_possible(ModelessId id) { (void)id; return input_possible(); }
  // Saves a picture of the main window (Qt only); false where there is none.
  virtual bool screenshot(const std::string& path) { (void)path; return false; }

  // Starts a host program (platform/launcher.h): the real backend spawns it, the tests'
  // backend records the request. 0, or the errno of the failure (`why` says what failed).
  virtual int launch(const LaunchRequest& r, std::string* why) { return spawn_program(r, why); }
  // Minimises the main window (a program started while the option asks for it).
  virtual void minimise_main_window() {}
  // The edit control of the text editor (one at a time); nullptr where there is none.
  virtual EditControl* edit_control() { return nullptr; }
};

Backend* backend();
void set_backend(Backend* b);

// The one guard against re-entering the step engine: modal dialogs and pumps from inside a
// step raise the nesting level; idle work runs only at level 0.
class NestingGuard {
 public:
  NestingGuard();
  ~NestingGuard();
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};
int nesting_level();
// Called as the nesting level rises from 0 (a modal loop or a pump starts and may show the
// window): what waits to be drawn is drawn first.
void set_nesting_hook(void (*fn)());

// Runs idle work back to back for up to `budget_ms` or until input waits, at nesting level 0
// only. Returns true while more work waits. Both backends call it from their idle turn.
bool idle_batch(MainHandler& h, double budget_ms = 5.0);

}  // namespace kv::ui

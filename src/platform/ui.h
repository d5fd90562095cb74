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

namespace kv::ui {

// Message-box styles (the few the system uses).
enum BoxStyle : int {
  kBoxOk = 0,
  kBoxIconWarning = 0x30,
  kBoxIconInfo = 0x40,
};

// Transcript: what a user saw, one plain UTF-8 line at a time, flushed as written.
void transcript(const std::string& utf8_line);
bool transcript_on();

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
  // True once the main window exists and can draw its message line.
  virtual bool main_window_ready() = 0;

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
  // True when user input waits (the idle stepping looks before each batch of steps).
  virtual bool input_pending() = 0;
};

Backend* backend();
void set_backend(Backend* b);

}  // namespace kv::ui

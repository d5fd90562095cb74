// The input of the work window's procedure: the keys no accelerator took, the typed
// characters and the mouse over the window reach the procedure of the window shown, for
// every kind (views, the text editor, the binary and disk editors). A kind registers its
// procedure by title; a family's procedure serves the titles without one of their own.
#pragma once

namespace kv {

struct WorkInput {
  // A key down no accelerator took (Windows virtual-key code, ui::kMod* bits); true when
  // the window used it (then no character is typed for it).
  bool (*key)(int vk, int mods) = nullptr;
  // A typed character (ANSI).
  void (*character)(unsigned char ansi) = nullptr;
  // Mouse input (ui::MouseKind as int) in client coordinates of the main window.
  void (*mouse)(int kind, int x, int y, int buttons, int mods) = nullptr;
  // A command of the work window's shared rows (cursor keys, page keys) that the kind
  // handles itself; true when it did.
  bool (*command)(int id) = nullptr;
  // A scroll bar action on the window (bar 0 vertical, 1 horizontal; ui::ScrollAction as
  // int); true when the kind moved itself.
  bool (*scroll)(int bar, int action, int position) = nullptr;
  // The window was placed again after the main window changed size.
  void (*resized)() = nullptr;
};

// The procedure of one title (3680 to 3712), or of a whole family (WorkFamily); an empty
// WorkInput takes it away.
void set_work_input_for_title(int title, const WorkInput& in);
void set_work_input_for_family(int family, const WorkInput& in);

// To the procedure of the window shown; nothing when no window is open or its kind has no
// procedure for that input.
bool work_window_key(int vk, int mods);
void work_window_char(unsigned char ansi);
void work_window_mouse(int kind, int x, int y, int buttons, int mods);
bool work_window_own_command(int id);
bool work_window_own_scroll(int bar, int action, int position);
void work_window_resized();

}  // namespace kv

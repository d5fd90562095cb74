// The numbered message texts, the message line, and the shared text buffer.
#pragma once
#include <string>

namespace kv {

constexpr int kTextMax = 200;     // a loaded text is cut to 199 bytes plus NUL

// Message n (ANSI) in the shared 200-character buffer, valid until the next call of text,
// program_file or windows_file; empty when n has no text.
const char* text(int n);
// Message n into the caller's buffer of at least 200 bytes.
void text_into(char* buffer, int n);
// Message n as a string (ANSI), for code that keeps it.
std::string text_str(int n);
// True when the table has a text numbered n.
bool has_text(int n);

void show_error(int n);           // message line + beep
void show_note(int n);            // message line, no beep; 0 clears it
void show_help_line(int n, bool clear);
void beep();

// Message-line state.
int pending_message();
int help_line_shown();
// Draws the message line again (main window repaint): the pending message, else the help line.
void redraw_message_line();
// Number of texts in the table (loads it if needed).
int message_count();

// The cancel flag of long operations (command 9027).
void set_cancel();
int take_cancel();
bool cancel_pending();

// The shared 200-character text buffer (also used by program_file / windows_file).
char* shared_text_buffer();

}  // namespace kv

// The text editor in the work window titled "Editeur de texte": the cursor file or a new
// text in the platform's edit control, saved through a complete new file put in the old
// one's place.
#pragma once
#include <cstddef>
#include <string>

namespace kv {

constexpr size_t kEditorMaxBytes = 20049;

// What a load found: the bytes (at most 20049) and why they may only be saved under
// another name (a longer file, NUL bytes). 0, or 2017 / 2018.
struct EditorLoad {
  std::string bytes;
  bool too_long = false;
  bool has_nul = false;
};
int editor_read_file(const char* path, EditorLoad* out);

// Searches `what` in `text` from byte `from` on, upper-casing both sides by the ANSI rules
// when `ignore_case` (`oem`: the bytes are code page 437 letters); the offset of the first
// match or std::string::npos.
size_t editor_find(const std::string& text, const std::string& what, size_t from, bool ignore_case,
                   bool oem = false);

// The shell installs the editor's menus: `editing` the editing menu (Cw02Menu), else the
// report menu.
void set_editor_menu_hook(void (*install)(bool editing));

// Registers the steps of the walk over the selection; `single_entry`: the running command
// was started for the cursor entry.
void wire_text_editor(bool (*single_entry)());

// Commands: 9096 (the cursor file, or the selected files one after the other), 9098 (a
// new text), and the editor's own 9032-9045.
void edit_file_command(int id);
void new_text_command(int id);
void editor_command(int id);
bool editor_open();

}  // namespace kv

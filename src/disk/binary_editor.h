// The binary file editor (window "Editeur binaire"): a file of any size edited in the hex
// view through a working copy. Every edit goes to the copy, read and written back through a
// window of 1024 bytes; "Enregistrer" replaces the edited file with the copy only once the
// new contents are complete, so a failed save leaves the file as it was and the edits kept.
#pragma once
#include <cstdint>
#include <string>

namespace kv {

constexpr int kBinaryWindowBytes = 1024;
constexpr int kBinaryCopyBlock = 30000;

// Registers the walk's steps; `single_entry`: the command was started for the cursor entry.
void wire_binary_editor(bool (*single_entry)());

// Command 9095: the cursor file, or the selected files one after the other.
void binary_edit_command(int id);

// What the editor holds (tests and the benchmark look at it).
struct BinaryEditorState {
  bool editing = false;
  bool modified = false;
  std::string edited;        // the file being edited
  std::string working_copy;  // its copy, "" when none
  uint32_t size = 0;
  uint64_t file_opens = 0;   // opens of the copy and the edited file since the editor opened
};
BinaryEditorState binary_editor_state();

}  // namespace kv

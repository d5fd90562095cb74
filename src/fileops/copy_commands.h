// Copy (9082), move (9085) and delete (9084): the menu commands, their steps (1043/1044
// for copy and move, 1050/1051 for delete) and their single-entry forms.
#pragma once

namespace kv {

// What the shell tells these commands; every hook may be left empty (then: no, off).
struct FileCommandSettings {
  bool (*from_cursor)() = nullptr;   // started from a quick command box: the cursor entry
  bool (*confirm_all)() = nullptr;   // "&Confirmer la suppression globale des fichiers"
  bool (*confirm_each)() = nullptr;  // "Confirmer la suppression &individuelle des fichiers"
  bool (*recovery)() = nullptr;      // "Récupération KV"
};
void set_file_command_settings(const FileCommandSettings& s);

void copy_command(int id);
void move_command(int id);
void delete_command(int id);

}  // namespace kv

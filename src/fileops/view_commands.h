// The commands of a view that act on its lines: save as, copy and delete of the files the
// selected lines name.
#pragma once

namespace kv {

// 0, or the message shown.
int view_save_as();
// Saves every line into a new file that must not exist yet (exclusive create); 0, 2029,
// 2017, 2018, 2022, 2023 or 2020. A failure leaves no file behind.
int view_save_to(const char* path);
int view_copy_files();
int view_delete_files();

// The preset of "&Confirmer pour chaque fichier" (the shell registers the option).
using ConfirmDefault = bool (*)();
void set_view_confirm_default(ConfirmDefault fn);

}  // namespace kv

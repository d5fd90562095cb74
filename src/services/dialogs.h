// Running named dialogs and the standard dialogs many commands share.
#pragma once
#include <string>

#include "platform/dialog.h"

namespace kv {

// Modal dialog by template name, owner the main window; the dialog's result, or -1 after
// 2001 / 2002 in the message line.
int run_dialog(const char* name, ui::DialogProc& proc);
int run_dialog_owned(const char* name, ui::DialogProc& proc, void* owner);

void info_box(int n, bool beep_first);
void info_box_owned(void* owner, int n, bool beep_first);
int ask_continue(const char* text);                          // 1 continue, 0 cancel
int ask_yes_no_cancel(const char* line1, const char* line2); // 539, 540, 2
int ask_replace_or_rename(const char* text);                 // 1, 3, 0
int ask_name(const char* text, char* name, char* ext);       // 1 valid name, 0 cancelled
int ask_insert_disk(const char* l1, const char* l2, const char* l3);  // 1, 0
// The same for a given floppy drive: its "&Image..." button (433) opens the disk changer.
int ask_insert_disk_drive(char letter, const char* l1, const char* l2, const char* l3);
int ask_other_disk();                                        // 1, 0
int ask_ok_cancel(const char* dialog_name);                  // 1, 0
void show_info_text(const char* dialog_name, const char* text, void* owner, void* focus);
void progress_open(int n);
void progress_close();
bool progress_is_open();

// The disk changer, reached from INSDISK's "&Image..." button and a floppy drive's button.
// The floppy layer registers it; 0 when a disk was changed.
using DiskChanger = int (*)(char letter, void* owner);
void set_disk_changer(DiskChanger fn);
int open_disk_changer(char letter, void* owner);

}  // namespace kv

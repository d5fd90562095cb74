// The dialogs of copy and move: COPYMODE, MOVEMODE, COPYREP (a target of the same name
// exists) and GET2NAME (the name of a single-file copy).
#pragma once
#include <string>

#include "platform/dialog.h"

namespace kv {

// Option bits of a copy or move (the end value of COPYMODE / MOVEMODE).
enum : int {
  kCopyValid = 0x01,
  kCopyReplaceAll = 0x02,         // set during the command by "Remplacer &tous les fichiers"
  kCopyClearSourceArchive = 0x04,
  kCopySetTargetArchive = 0x08,
  kCopyDirAttributes = 0x10,
  kCopyMove = 0x20,
  kCopyFastMove = 0x40,
};

// COPYREP's choices.
enum : int {
  kReplaceCancel = 0,   // the dialog's "Annuler": the whole command ends
  kReplaceOne = 1,
  kReplaceAll = 2,
  kReplaceRename = 3,
  kReplaceSkip = 4,     // "&Annuler la copie de ce fichier"
};

class CopyModeProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override;
  void command(ui::DialogHost& h, int id, int notify) override;
};

class MoveModeProc : public ui::DialogProc {
 public:
  explicit MoveModeProc(bool same_drive) : same_drive_(same_drive) {}
  void init(ui::DialogHost& h) override;
  void command(ui::DialogHost& h, int id, int notify) override;
 private:
  bool same_drive_;
};

class CopyReplaceProc : public ui::DialogProc {
 public:
  // `source` and `target`: the two files "&Comparer..." compares; `fast_move` disables
  // "Remplacer &tous les fichiers" and "Re&nommer le fichier cible".
  CopyReplaceProc(std::string source, std::string target, bool fast_move, char* buffer)
      : source_(std::move(source)), target_(std::move(target)), fast_(fast_move), buffer_(buffer) {}
  void init(ui::DialogHost& h) override;
  void command(ui::DialogHost& h, int id, int notify) override;
 private:
  std::string source_, target_;
  bool fast_;
  char* buffer_;
};

class SingleCopyNameProc : public ui::DialogProc {
 public:
  // `name` (9 bytes) and `ext` (4 bytes) are preset and receive the typed name on "Ok".
  SingleCopyNameProc(std::string text, char* name, char* ext) : text_(std::move(text)), name_(name), ext_(ext) {}
  void init(ui::DialogHost& h) override;
  void command(ui::DialogHost& h, int id, int notify) override;
  bool into_source() const { return into_source_; }
 private:
  std::string text_;
  char* name_;
  char* ext_;
  bool into_source_ = true;
};

// The dialogs run modally: 0 when cancelled (or not shown), else the option bits.
int ask_copy_mode();
int ask_move_mode(bool same_drive);
// One of the kReplace choices; -1 when the dialog could not be shown (2002).
int ask_copy_replace(const char* source, const char* target, bool fast_move, char* buffer);
// GET2NAME: 1 with the name (into_source says where the copy goes), 0 cancelled.
int ask_single_copy_name(const char* text, char* name, char* ext, bool* into_source);

// The checks of the name dialogs on "Ok": upper-cases both fields, refuses an empty name
// (2010, or 2011 when only an extension was typed) and empties a field holding a character
// no name may hold, with a beep. True with the name in name (9) / ext (4).
bool take_name_fields(ui::DialogHost& h, int name_id, int ext_id, char* name, char* ext);

}  // namespace kv

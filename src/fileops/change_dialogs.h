// The dialogs of attributes, rename and date: the mode dialogs (ATTRMODE, ATTRMD2, RENDIR,
// DATEMODE), the modeless questions asked for each entry (ATTRIB, RENAME, GETDATE) and the
// single-entry forms (ATTRIB2, RENAME2, GETDATE2).
#pragma once
#include <cstdint>
#include <string>

#include "panes/listing_options.h"
#include "services/modeless_wait.h"

namespace kv {

// Option bits of the three commands (one word for all three).
enum : int {
  kChangeValid = 0x0001,
  kChangeSetA = 0x0002,       // date: propose the entry's own date and time
  kChangeClearA = 0x0004,     // date: propose 00:00:00 of the next day
  kChangeSetH = 0x0008,
  kChangeClearH = 0x0010,
  kChangeSetR = 0x0020,
  kChangeClearR = 0x0040,
  kChangeSetS = 0x0080,
  kChangeClearS = 0x0100,
  kChangeIndividual = 0x0200,
  kChangeAttributes = 0x0400,
  kChangeRename = 0x0800,
  kChangeDate = 0x1000,
  kChangeSubtrees = 0x2000,
  kChangeDirsToo = 0x4000,
  kDateOwn = kChangeSetA,
  kDateNextDay = kChangeClearA,
};

// "AHRS" with a '.' for each attribute not set (entry flags).
std::string attribute_letters(uint8_t flags);
// The global rule: A, H, R, S set where the options say so, then cleared where they say so.
uint8_t attributes_after(uint8_t flags, int options);

// Each returns 0 when cancelled, else its bits with kChangeValid.
int ask_attribute_mode();      // ATTRMODE: kChangeIndividual, kChangeSubtrees, kChangeDirsToo
int ask_attribute_choice();    // ATTRMD2: the set and clear bits
int ask_rename_dirs();         // RENDIR: kChangeSubtrees, kChangeDirsToo
int ask_date_mode();           // DATEMODE: kChangeIndividual, kDateOwn, kDateNextDay

// The single-entry forms: false when cancelled.
bool ask_attributes_single(const std::string& name, uint8_t& flags);   // ATTRIB2
bool ask_name_single(const std::string& name, std::string& new_name, std::string& new_ext);  // RENAME2
bool ask_date_single(const std::string& title, DateFields& d);        // GETDATE2

// Checks a name and extension typed into RENAME or RENAME2 (upper-cased in place): 0, or
// the message of the refusal (2010 nothing typed, 2011 an extension without a name); a field
// with a character no DOS name takes is emptied and -1 returned (the dialog beeps).
int check_typed_name(std::string& name, std::string& ext);

// The modeless question of an individual run (ATTRIB, RENAME or GETDATE, after the options).
class EntryQuestion {
 public:
  enum : int { kClosed = 0, kTake = 1, kSkip = 2, kCancelled = 3 };
  bool open(int options);
  void close() { wait_.close(); }
  bool is_open() const { return wait_.is_open(); }
  ui::ModelessId id() const { return wait_.id(); }
  // ATTRIB: the two lines, the check boxes preset with `flags`; kTake puts the boxes in it.
  int attributes(const std::string& line1, const std::string& line2, uint8_t& flags);
  // RENAME: the text, the fields preset; kTake gives the checked new fields.
  int name(const std::string& text, std::string& name, std::string& ext);
  // GETDATE: the title, the bars preset with d; kTake gives the chosen date.
  int date(const std::string& title, DateFields& d);

 private:
  int ask(int take, int skip);
  int options_ = 0;
  ModelessWait wait_;
  std::shared_ptr<ModelessProc> proc_;
};

}  // namespace kv

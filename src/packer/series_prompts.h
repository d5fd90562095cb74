// The questions the packing, unpacking and listing commands share: the password box, the
// choice of a floppy drive, the disk prompts, and message texts with one argument.
#pragma once
#include <string>

namespace kv::packer {

// GETCODE with a header line: 0 and the text (upper-cased, 0x20-0x7E only), 3670 when
// cancelled, 2002 when the box cannot be opened.
int ask_password_text(const std::string& header, std::string* out);

// SETLFW with the floppy drives only. 0 and the letter, 3536 without any floppy drive,
// 3670 when cancelled or when the box cannot be opened.
int choose_floppy_drive(char* letter);
bool is_floppy_drive(char letter);

// INSDISK for a floppy drive (its "&Image..." button changes the disk): 0, or 3670.
int insert_disk(char letter, const std::string& l1, const std::string& l2, const std::string& l3);

// Message n with one "%s" or "%c" argument (ANSI).
std::string text_s(int n, const std::string& arg);
std::string text_c(int n, char arg);
// The drive, colon and path of a directory without a closing backslash ("C:" for a root).
std::string dir_base(char drive, const char* path);

}  // namespace kv::packer

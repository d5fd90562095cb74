// DOS 8.3 names, paths and wildcard patterns: the string rules every folder shares.
#pragma once
#include <cstddef>
#include <string>

namespace kv {

constexpr int kMaxPathWithName = 120;   // a directory path with a name appended
constexpr int kNameLen = 8;
constexpr int kExtLen = 3;

struct DirEntry;  // panes/dir_entry.h

int name_is_invalid(const char* text);                  // 1 invalid, 0 valid
int pattern_fix(char* pattern);                         // in place; 1 changed or unusable
int upper_ascii(char* text);                            // length; only a..z change
int lower_ascii(char* text);
int split_name_ext(const char* full, char* name, char* ext);   // name >= 9, ext >= 4 bytes
void join_name_ext(char* buf, const char* name, const char* ext);
void path_join(const char* dir, const char* name, char* out);
void path_join_opt(const char* dir, const char* name, char* out);
void drive_path(char* buf, char letter, const char* path);
// Appends name.ext to path (in place, buffer >= 131); 1 after showing 2003 when the result
// would exceed 120 characters.
int append_name_limited(char* path, const char* name, const char* ext);
int wild_match(const char* text, const char* pattern);
int name_matches(const char* name, const char* ext, const char* name_pat, const char* ext_pat);
int compare_ci(const char* a, const char* b);          // -1, 0, 1 through ANSI upper-casing
int text_differs(const char* a, const char* b);
int bytes_differ(const void* a, const void* b, size_t count);
void pad_right(char* buf, const char* text, int width);
void pad_left(const char* text, char* buf, int width, char fill);
void fill_chars(char* buf, char c, int count);
void printable_copy(char* out, const unsigned char* bytes, int length, const char* dflt);
void replace_char(char* text, char old_c, char new_c);
// Parent of a directory path (in place): cut at the last '\'; the root stays "\".
void path_parent(char* path);

}  // namespace kv

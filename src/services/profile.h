// Profile (INI) files with the rules of the Windows profile functions: sections and keys
// compared without regard to case (ANSI upper-casing), the first matching section and key
// win, values read back without their surrounding blanks, comments (';') and lines of any
// other kind kept as they are, each line's own line end kept.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The text of one profile file, held as lines; every change edits the lines in place.
class ProfileText {
 public:
  ProfileText() = default;
  explicit ProfileText(std::string_view bytes);

  // The whole text as it would be written back.
  std::string bytes() const;

  // Value of key in section, trimmed of blanks and tabs; false when there is none.
  bool get(std::string_view section, std::string_view key, std::string* value) const;
  bool has_section(std::string_view section) const;
  // Names of the sections (each once, as first spelled) / of the keys of the first
  // matching section (each once), in file order.
  std::vector<std::string> sections() const;
  std::vector<std::string> keys(std::string_view section) const;

  // Sets key=value: the first matching line is rewritten, a new key goes after the last
  // line of its section, a new section at the end of the text.
  void set(std::string_view section, std::string_view key, std::string_view value);
  // Removes the first matching key line; false when there was none.
  bool remove_key(std::string_view section, std::string_view key);
  // Removes the first matching section, its header and every line up to the next one.
  bool remove_section(std::string_view section);

 private:
  struct Line {
    std::string text;  // without the line end
    std::string eol;   // "\r\n", "\n", "\r" or empty on a last line without one
  };
  enum class Kind { kOther, kSection, kKey };
  struct Parsed {
    Kind kind = Kind::kOther;
    std::string_view name;   // section name or key, trimmed
    std::string_view value;  // key lines: the value, trimmed
  };
  static Parsed parse(const std::string& text);
  // Index of the first section header named `section`, or -1.
  int find_section(std::string_view section) const;
  // One past the last line of the section that starts at header index h.
  size_t section_end(size_t h) const;
  int find_key(int header, std::string_view key) const;
  std::string new_eol() const;

  std::vector<Line> lines_;
};

// The buffer-filling forms of GetPrivateProfileString on a text already read:
// section null: every section name, each NUL-terminated, one more NUL at the end;
// key null: the keys of the section in the same form; else the value or the default.
// The result is the number of bytes copied without the final NUL (size - 1, or size - 2
// for a list, when the buffer was too small); the buffer always ends properly.
int profile_string(const ProfileText& ini, const char* section, const char* key,
                   const char* dflt, char* buf, int size);
// GetPrivateProfileInt: the leading decimal digits of the value; the default when the key
// is missing or empty; 0 when the value does not start with a digit.
int profile_int(const ProfileText& ini, const char* section, const char* key, int dflt);
// WritePrivateProfileString on a text: value null removes the key, key null removes the
// section. False when section is null (nothing to do).
bool profile_write(ProfileText& ini, const char* section, const char* key, const char* value);

// The same on files, reached through the file-system service layer. A missing file reads
// as an empty one. Writing replaces the file through a new "KV_" file in the same
// directory, so a failed write leaves the old file as it was; false on any failure.
bool profile_load(const char* path, ProfileText* out);
bool profile_save(const char* path, const ProfileText& ini);
int get_private_profile_string(const char* section, const char* key, const char* dflt,
                               char* buf, int size, const char* path);
int get_private_profile_int(const char* section, const char* key, int dflt, const char* path);
bool write_private_profile_string(const char* section, const char* key, const char* value,
                                  const char* path);
// WIN.INI of the Windows directory.
int get_profile_string(const char* section, const char* key, const char* dflt, char* buf,
                       int size);
int get_profile_int(const char* section, const char* key, int dflt);
bool write_profile_string(const char* section, const char* key, const char* value);

}  // namespace kv

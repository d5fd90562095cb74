// Text inside the system is 8-bit Windows ANSI (code page 1252). These conversions are the
// only places where other encodings meet it: UTF-8 for Qt and host file names, the OEM code
// page (437) for names inside FAT volumes and for the OEM font mode.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::cp {

// Unicode code point of an ANSI byte; 0xFFFD for the five bytes 1252 leaves undefined.
char32_t ansi_to_unicode(unsigned char c);
// ANSI byte for a code point, or -1 when 1252 has none.
int unicode_to_ansi(char32_t u);

// Unicode code point of an OEM (437) byte; bytes below 0x20 map to their graphic glyphs
// only when `graphics` is set (the OEM font shows them as symbols), else to themselves.
char32_t oem_to_unicode(unsigned char c, bool graphics = false);
int unicode_to_oem(char32_t u);

// Whole-text conversions. Characters that cannot be represented become `fallback`.
std::string utf8_to_ansi(std::string_view utf8, char fallback = '?');
std::string ansi_to_utf8(std::string_view ansi);
// Strict variant for host names: false when the text is not valid UTF-8 or has a character
// outside 1252.
bool utf8_to_ansi_exact(std::string_view utf8, std::string& out);
std::string oem_to_utf8(std::string_view oem, bool graphics = false);
// ANSI text as the screen shows it: control bytes (00-1F, 7F), which a hostile volume may
// hold in its names, become the symbols the PC character set draws for them, one for one.
std::string ansi_to_shown_utf8(std::string_view ansi);

// The keyboard driver's AnsiToOem / OemToAnsi: unmappable characters get a close
// replacement (accents dropped) or '_' when there is none.
std::string ansi_to_oem(std::string_view ansi);
// Strict variant for names stored in OEM: false when a character has no OEM form.
bool ansi_to_oem_exact(std::string_view ansi, std::string& out);
std::string oem_to_ansi(std::string_view oem);

// AnsiUpper / AnsiLower of Windows for code page 1252: letters with accents change case
// as well; ß, µ and ÿ's missing partner rules as Windows has them.
unsigned char ansi_upper(unsigned char c);
unsigned char ansi_lower(unsigned char c);
void ansi_upper_in_place(std::string& s);
std::string ansi_upper(std::string_view s);

// Code point decoding helper: next code point of UTF-8 text at i (advances i); 0xFFFD and
// one byte on a malformed sequence, with `ok` cleared.
char32_t utf8_next(std::string_view s, size_t& i, bool* ok = nullptr);
void utf8_append(std::string& out, char32_t u);

}  // namespace kv::cp

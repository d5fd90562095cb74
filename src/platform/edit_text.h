// The bytes of a text file as an edit box shows them. The file holds bytes of one code page
// (1252 under the ANSI font, 437 under the OEM font) and line ends of three forms; the box
// holds Unicode lines. Every byte that is no line end has a character of its own, and the
// line ends of the text the box was given are kept aside, so what comes back from the box is
// the same bytes wherever the user changed nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::edit {

enum class LineEnd : uint8_t { CrLf, Lf, Cr };

// The character the box shows for a byte that is no line end: under the OEM font the glyph
// code page 437 draws (control bytes as its symbols, the tab as a tab, NUL as itself);
// under the ANSI font the 1252 character (the five bytes 1252 leaves undefined, and the
// control bytes, as the code point of the same number).
char32_t shown_char(unsigned char byte, bool oem);
// The byte a character of the box stands for, shown, typed or pasted; -1 when the font's
// code page has none.
int byte_for(char32_t u, bool oem);

// A text cut at its line ends (CR LF, a lone LF, a lone CR): lines.size() == ends.size() + 1.
struct Lines {
  std::vector<std::string> lines;  // bytes, without their ends
  std::vector<LineEnd> ends;
};
Lines split_lines(std::string_view bytes);
std::string_view end_bytes(LineEnd e);

// What the box shows for `bytes`: UTF-8 text with '\n' between lines.
std::string shown_text(std::string_view bytes, bool oem);

// The bytes of what the box holds now (UTF-8; LF, CR, U+2028 and U+2029 break lines) when it
// was given the text cut into `before`. A line the user left keeps its end; a changed line
// keeps the end of the line it stands in for; a new line takes the end of the line it was
// cut from. A text that had no line end at all gets CR LF for new ones. An empty line that
// would end in LF after a CR ends in CR LF, so that the bytes read back as the same lines.
// Characters the code page lacks become '?'.
std::string bytes_of_shown(std::string_view shown_utf8, const Lines& before, bool oem);

// The bytes a line break typed at byte `at` of `bytes` inserts: the end of the line the
// caret is on (that of the line above on the last line), CR LF in a text without any.
std::string typed_break(std::string_view bytes, size_t at);

// Positions in the box count a line end as one, whatever its bytes. A byte offset inside
// a CR LF pair is taken as the pair's start.
size_t position_of(std::string_view bytes, size_t byte);
size_t byte_at(std::string_view bytes, size_t position);

// Characters typed (ANSI text of the system) as bytes of the font's code page; '?' for a
// character that code page lacks (`*all` is then cleared).
std::string typed_bytes(std::string_view ansi, bool oem, bool* all = nullptr);

// A byte upper-cased for searching: by the ANSI rules; under the OEM font through the
// letter code page 437 shows (a byte whose letter 1252 lacks stays as it is).
unsigned char search_upper(unsigned char byte, bool oem);

}  // namespace kv::edit

/*
 * Measures a text fed in pieces, then words the result as report lines. add() keeps the open line,
 * the open page and the last two bytes between calls, so a line or a CR LF pair split across two
 * pieces counts as if it were whole. finish() must run once after the last piece, to close an
 * unfinished line and the last page, before report() is read.
 */
#include "viewing/file_analysis.h"

#include <cstdio>

#include "platform/codepage.h"
#include "viewing/view_format.h"

namespace kv {

void FileAnalysis::end_line() {
  // A width of 85 gives 85 / 40 = 2, the third column; 200 and above share index 5.
  histogram[width / 40 < 5 ? width / 40 : 5]++;
  if (width > longest_line) longest_line = width;
  width = 0;
  ++page_lines;
  ++lines;
}

void FileAnalysis::add(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    present[c] = true;
    ++bytes;
    const int prev = last;
    before_last = last;
    last = c;
    // These three bytes take no width. Their warnings are raised further down, only when an
    // ordinary character follows directly, so CR LF or a final end-of-file byte raises none.
    if (c == 0 || c == 13 || c == 26) continue;
    if (c == 10) {
      end_line();
    } else if (c == 12) {
      // A line feed or form feed just before has already closed the line: "ab", LF, FF counts one
      // line, and so does "ab", FF.
      if (prev != 10 && prev != 12) end_line();
      if (width > longest_line) longest_line = width;
      width = 0;
      if (page_lines > longest_page) longest_page = page_lines;
      page_lines = 0;
      ++pages;
    } else {
      if (prev == 13) cr_inside = true;
      if (prev == 26) eof_inside = true;
      if (prev == 0) nul_inside = true;
      // A tab moves to the next stop: with stops of 8, width 5 becomes 8 and width 8 becomes 16. A
      // tab width of zero or less counts the tab as one column and avoids the division.
      if (c == 9 && tab_width > 0) width = (width / uint64_t(tab_width) + 1) * uint64_t(tab_width);
      else ++width;
    }
  }
}

void FileAnalysis::finish() {
  if (bytes == 0) return;
  // A trailing NUL or end-of-file byte leaves the decision to the byte before it.
  const int decides = last == 0 || last == 26 ? before_last : last;
  if (decides == 12) return;
  // A negative value means that nothing precedes the trailing byte, as in a file of one NUL, which
  // gets no line.
  if (decides != 10 && decides >= 0) end_line();
  if (page_lines > longest_page) longest_page = page_lines;
}

namespace {

std::string ansi(const char* utf8) { return cp::utf8_to_ansi(utf8); }
std::string num(uint64_t v) { return std::to_string(v); }

}  // namespace

std::vector<std::string> FileAnalysis::report() const {
  std::vector<std::string> out;
  if (bytes == 0) {
    out.push_back(ansi("La taille du fichier est de 0 caractère"));
    out.push_back(ansi("Par conséquent, il ne contient certainement aucune donnée."));
    out.emplace_back();
    return out;
  }
  out.push_back(ansi("Largeur maximale d'une ligne : ") + num(longest_line) + ansi(" caractères"));
  out.push_back(ansi("Hauteur maximale d'une page : ") + num(longest_page) + " ligne(s)");
  out.push_back("Lignes : " + num(lines) + " ");
  out.push_back("Pages : " + num(pages) + " ");
  out.emplace_back();
  if (cr_inside) out.push_back("ATTENTION  : <CR> au milieu d'une ligne ");
  if (eof_inside) out.push_back("ATTENTION  : <EOF> au milieu du fichier");
  if (nul_inside) out.push_back("ATTENTION  : <NUL> au milieu du fichier");
  if (cr_inside || eof_inside || nul_inside) out.emplace_back();
  out.push_back("000 - 039 | 040 - 079 | 080 - 119 | 120 - 159 | 160 - 199 | Plus   ");
  std::string counts;
  for (size_t i = 0; i < histogram.size(); ++i) {
    std::string v = num(histogram[i]);
    if (v.size() < 9) v.append(9 - v.size(), ' ');
    if (i) counts += " | ";
    counts += v;
  }
  out.push_back(counts);
  out.emplace_back();
  for (int row = 0; row < 4; ++row) {
    std::string l;
    for (int c = row * 8; c < row * 8 + 8; ++c) {
      std::string cell = present[size_t(c)] ? control_name(uint8_t(c)) : std::string();
      // control_name must give at most six characters, because the subtraction is unsigned.
      cell.append(6 - cell.size(), ' ');
      l += cell;
    }
    out.push_back(l);
  }
  out.emplace_back();
  out.push_back("   0123456789ABCDEF0123456789ABCDEF");
  for (int first = 0x20; first < 0x100; first += 0x20) {
    char head[8];
    std::snprintf(head, sizeof head, "%02X:", first);
    std::string l = head;
    for (int c = first; c < first + 0x20; ++c) l += present[size_t(c)] ? char(c) : ' ';
    out.push_back(l);
  }
  out.emplace_back();
  return out;
}

}  // namespace kv

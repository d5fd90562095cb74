// The call-line syntax of the program menu and the checks the menu editor makes on it.
#include <cstring>

#include "programs/program_menu.h"

namespace kv {

// Words are divided at the blanks of the call itself, before placeholders are filled in, so a
// parameter value or file name containing blanks stays within one word.
std::vector<CallWord> build_call_words(const ProgramEntry& e, const std::string values[kProgramParams],
                                       const std::string& selected, size_t* length) {
  std::vector<CallWord> words;
  const std::string call = e.call;
  size_t len = 0;
  bool in_word = false;
  for (size_t i = 0; i < call.size(); ++i) {
    const char c = call[i];
    if (c == ' ' || c == '\t') {
      // Each blank counts towards the length although the words drop it; the length is that of the
      // expanded line.
      ++len;
      in_word = false;
      continue;
    }
    if (!in_word) {
      words.push_back({});
      in_word = true;
    }
    CallWord& w = words.back();
    if (c == '%' && i + 1 < call.size()) {
      const char n = call[i + 1];
      if (n >= '1' && n <= '7') {
        const int k = n - '1';
        // The ident goes in only together with a value: ident "/P:" and value "x" give "/P:x", an
        // empty value gives nothing.
        if (!values[k].empty()) w.text += e.ident[k] + values[k];
        len += values[k].empty() ? 0 : std::strlen(e.ident[k]) + values[k].size();
        ++i;
        continue;
      }
      if (n == 's' || n == 'S') {
        // The flag holds for "%s" standing alone, but not for "%s.bak" or "/f%s".
        w.text += selected;
        // A word that is the selected file alone is handed over as its host file.
        w.dos_path = w.text == selected && !selected.empty() &&
                     (i + 2 >= call.size() || call[i + 2] == ' ' || call[i + 2] == '\t');
        len += selected.size();
        ++i;
        continue;
      }
      if (n == '%') {
        w.text += '%';
        ++len;
        ++i;
        continue;
      }
    }
    // A "%" that ends the call or precedes an unknown character is copied as it stands.
    w.text += c;
    ++len;
  }
  // Words that consisted only of empty parameters are dropped, so they do not become empty
  // arguments.
  std::vector<CallWord> out;
  for (auto& w : words)
    if (!w.text.empty()) out.push_back(std::move(w));
  if (length) *length = len;
  return out;
}

bool call_uses_file(const char* call) {
  for (const char* p = call; *p; ++p) {
    if (*p != '%' || !p[1]) continue;
    if (p[1] == 's' || p[1] == 'S') return true;
    // Stepping over the second character makes "%%s" a literal percent sign and an s, not a use of
    // the file.
    ++p;
  }
  return false;
}

bool call_uses_param(const char* call, int param) {
  for (const char* p = call; *p; ++p) {
    if (*p != '%' || !p[1]) continue;
    if (p[1] == '0' + param) return true;
    ++p;
  }
  return false;
}

// Returns the number of the first fault found, or 0. For 2540, 2543 and 2544, c receives the digit
// of the parameter concerned; otherwise it is 0.
int check_program_entry(const ProgramEntry& e, char* c) {
  *c = 0;
  if (e.name[0] && !e.call[0]) return 2538;
  if (!e.name[0] && e.call[0]) return 2539;
  bool seen[8] = {};
  bool file_seen = false;
  for (const char* p = e.call; *p; ++p) {
    if (*p != '%') continue;
    // At a final "%" this is the terminating NUL, which gives 2542 before p could step past the
    // end.
    const char n = p[1];
    if (n >= '1' && n <= '7') {
      if (seen[n - '0']) {
        *c = n;
        return 2540;
      }
      seen[n - '0'] = true;
    } else if (n == 's' || n == 'S') {
      if (file_seen) return 2541;
      file_seen = true;
    } else if (n != '%') {
      return 2542;
    }
    ++p;
  }
  // Use and definition must agree both ways: a parameter in the call needs a title, and one that
  // is not in the call must have title, ident and value all empty.
  for (int k = 1; k <= kProgramParams; ++k) {
    const int i = k - 1;
    if (seen[k] && !e.title[i][0]) {
      *c = static_cast<char>('0' + k);
      return 2544;
    }
    if (!seen[k] && (e.title[i][0] || e.ident[i][0] || e.value[i][0])) {
      *c = static_cast<char>('0' + k);
      return 2543;
    }
  }
  return 0;
}

}  // namespace kv
